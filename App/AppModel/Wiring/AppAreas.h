// The app model together with the people and calendar areas it hosts. The
// areas are made first so that the model's seams reach them during its own
// creation; their hosts read and change the model once it exists.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/AppModel/Qt/AppModel.h"
#include "App/Calendar/Qt/CalendarArea.h"
#include "App/DiarizationComposition/VoiceprintStore.h"
#include "App/People/Qt/CommitmentsArea.h"
#include "App/People/Qt/PeopleChanges.h"
#include "App/People/Qt/PeopleLoad.h"
#include "App/People/Qt/PersonEdits.h"
#include "App/People/Qt/RelationshipBriefs.h"

namespace tessary::app {

class AppAreas {
 public:
  struct Options {
    std::function<std::shared_ptr<calendar::CalendarProvider>()> calendarProvider = [] {
      return calendar::sharedCalendarProvider();
    };
    live::MeetingReminders* reminders = &live::MeetingReminders::shared();
    std::function<ContactDirectory()> contacts = [] { return memory::SystemContacts::infoByName(); };
    std::function<std::shared_ptr<inference::LanguageEngine>()> engine;  // empty: the process's Gemma engine
    std::function<Date()> now;                                            // empty: the wall clock
  };

  // Fills the people and calendar seams of `environment`, then makes the model.
  AppAreas(AppModelEnvironment environment, lifecycle::AppRoutes& routes, Options options);
  AppAreas(AppModelEnvironment environment, lifecycle::AppRoutes& routes = lifecycle::AppRoutes::shared())
      : AppAreas(std::move(environment), routes, Options{}) {}
  ~AppAreas();
  AppAreas(const AppAreas&) = delete;
  AppAreas& operator=(const AppAreas&) = delete;

  AppModel& model() { return *model_; }
  calendar::CalendarArea& calendar() { return *calendar_; }
  CommitmentsArea& commitments() { return *commitments_; }
  PeopleLoad& peopleLoad() { return *peopleLoad_; }
  PeopleChanges& peopleChanges() { return *peopleChanges_; }
  PersonEdits& personEdits() { return *personEdits_; }
  RelationshipBriefs& briefs() { return *briefs_; }

  // An in-process notice by name; the calendar access notice starts a calendar read.
  void notice(std::string_view name);

 private:
  Date now() const;
  QCoro::Task<> loadPeople();
  QCoro::Task<> loadCommitments();
  QCoro::Task<> resumePendingPersonOps();
  QCoro::Task<> deleteAllCalendarState();
  void fillSeams(AppModelSeams& seams);
  calendar::CalendarHost calendarHost(const AppModelEnvironment& environment);
  CommitmentsHost commitmentsHost(const AppModelEnvironment& environment);
  void setActionAccepted(const std::string& key, bool accepted);
  void applyDoneLocally(const std::string& nodeID, bool done);

  Options options_;
  VoiceprintStore voices_;
  // A settings problem found while the model is being made waits for it.
  std::optional<std::string> earlyStoreProblem_;
  std::unique_ptr<calendar::CalendarArea> calendar_;
  std::unique_ptr<CommitmentsArea> commitments_;
  std::unique_ptr<PeopleLoad> peopleLoad_;
  std::unique_ptr<PeopleChanges> peopleChanges_;
  std::unique_ptr<PersonEdits> personEdits_;
  std::unique_ptr<RelationshipBriefs> briefs_;
  // Last, so it goes first: its pending work reaches the areas through the seams.
  std::unique_ptr<AppModel> model_;
};

}  // namespace tessary::app
