// The calendar area of the app model: the coalesced calendar read, the
// calendar choices and reminder settings, newly found calendars, app-created
// events, event notes and drafts, routes into events and the meeting
// reminders' reconciling. Main thread only; provider, database and
// notification work runs on the pool and is awaited, and every pass checks
// its token after each wait. The app model hosts it through `CalendarHost`.
#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/AppCreatedEvents.h"
#include "App/Calendar/Area/CalendarReading.h"
#include "App/Calendar/Area/CalendarSettings.h"
#include "App/Calendar/Area/EventNotes.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "App/Calendar/Records/EventKitCalendarProvider.h"
#include "App/LiveMeeting/Reminders/MeetingReminders.h"
#include "App/People/Model/PeopleWrite.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::calendar {

// What the calendar area reads from and hands back to the app model.
struct CalendarHost {
  std::filesystem::path supportDirectory;
  std::shared_ptr<IndexDatabase> index;
  std::function<std::shared_ptr<CalendarProvider>()> provider = [] { return sharedCalendarProvider(); };
  live::MeetingReminders* reminders = &live::MeetingReminders::shared();
  std::function<Date()> now;
  UserCalendar calendar = UserCalendar::current();
  std::function<std::set<std::string>()> userAliases;
  // The published events (app-created and provider ones) and the rebuild
  // from the provider events handed in.
  std::function<const std::vector<Vault::Event>&()> events;
  std::function<void(std::vector<Vault::Event> baseEvents)> setBaseEventsAndRebuild;
  std::function<std::vector<Vault::Event>()> baseEvents;
  std::function<void()> rebuildEvents;
  // The side stores the model keeps, read and written back whole.
  std::function<CalendarSideStores()> sideStores;
  std::function<void(const CalendarSideStores&)> setSideStores;
  std::function<StringMap()> originalProviderTitle;
  std::function<bool()> eventsAuthoritative;
  std::function<void()> markEventsAuthoritative;
  std::function<void(bool)> setRefreshInFlight;
  std::function<void(std::optional<std::string>)> setCalendarProblem;
  std::function<void(std::optional<std::string>)> setStoreProblem;
  std::function<void(std::optional<std::string>)> setReminderProblem;
  std::function<std::optional<std::string>()> reminderProblem;
  std::function<void()> reviewSourceChanged;
  // The first event with this id in the published list, changed in place.
  std::function<void(const std::string& id, const std::function<void(Vault::Event&)>& edit)> editEvent;
};

enum class ReminderReconcile {
  localEventDeleted, calendarsDeselected, calendarRead, localEventCreated, eventDetailsChanged, settingsChanged,
  providerAccessRevoked, settingsUnreadable, remindersDisabled, deleteAll
};
struct ReminderChange {
  ReminderReconcile kind = ReminderReconcile::calendarRead;
  std::string identifier;                 // localEventDeleted
  std::vector<std::string> selectionKeys;  // calendarsDeselected
};

class CalendarArea : public QObject {
  Q_OBJECT

 public:
  explicit CalendarArea(CalendarHost host, QObject* parent = nullptr);
  ~CalendarArea() override;

  // --- start-up ---------------------------------------------------------------
  // Reads the settings (carrying legacy ids over); true when unreadable.
  bool loadCalendarSettings();
  // Publishes the provider's authorization and installs its change callback
  // (which reads on the main thread while this area exists).
  void readCalendarAuthorization();
  // The in-process "calendar access changed" notice.
  void calendarAccessChanged();

  // --- reading ----------------------------------------------------------------
  QCoro::Task<> readCalendarCoalesced();
  QCoro::Task<> connectCalendar();
  QCoro::Task<app::PeopleWrite> includeNewlyDiscoveredCalendars(std::vector<std::string> ids);
  app::PeopleWrite dismissNewlyDiscoveredCalendars();
  CalendarState calendarState() const;

  CalendarAuthorization authorization() const { return authorization_; }
  const std::vector<AccountCalendars>& accounts() const { return accounts_; }
  const std::vector<CalendarInfo>& newlyDiscovered() const { return newlyDiscovered_; }
  bool stale() const { return stale_; }
  const std::optional<std::string>& problem() const { return problem_; }
  std::function<Date()> clockForTesting;
  std::function<QCoro::Task<>()> readDidCompleteForTesting;
  int readPasses() const { return readPasses_; }

  // --- settings ---------------------------------------------------------------
  const CalendarSettings& settings() const { return settings_; }
  bool settingsUnreadable() const { return settingsUnreadable_; }
  app::PeopleWrite saveCalendarSettings(const CalendarSettings& settings);
  QCoro::Task<app::PeopleWrite> setCalendarEnabled(std::string calendarID, bool on);
  QCoro::Task<app::PeopleWrite> setMeetingReminder(std::optional<int> minutes);
  QCoro::Task<app::PeopleWrite> setRemindForAllDay(bool on);
  // After all data was deleted: the defaults, readable.
  void resetSettings();

  // --- reminders --------------------------------------------------------------
  QCoro::Task<live::ReminderScheduleResult> applyReminderChange(ReminderChange change);
  QCoro::Task<live::ReminderScheduleResult> reconcileReminders(bool readIfNeeded);

  // --- app-created events, titles and notes -----------------------------------
  // Throw SidecarError.
  std::string addEvent(const std::string& title, const std::string& month, const std::string& day,
                       const std::string& time);
  QCoro::Task<std::string> createEvent(std::string title, std::string month, std::string day, std::string time);
  void renameEvent(const std::string& id, const std::string& title);
  QCoro::Task<> retitleEvent(std::string id, std::string title);
  void deleteEvent(const std::string& id);
  QCoro::Task<> removeEvent(std::string id);
  void setEventNotes(const std::string& id, const std::vector<std::string>& lines);
  std::string eventNoteDraft(const Vault::Event& event) const;
  void setEventNoteDraft(const std::string& text, const Vault::Event& event);
  bool commitEventNoteDraft(const Vault::Event& event);
  const StringMap& eventNoteDrafts() const { return drafts_; }
  void clearDrafts() { drafts_.clear(); }
  const std::vector<std::string>& unresolvedLegacyEventKeys() const { return unresolvedLegacyKeys_; }
  // The app-created events as rows (the app model's rebuild).
  std::vector<Vault::Event> userEvents() const;

  // --- routes -----------------------------------------------------------------
  // Empty while the events cannot be trusted yet (the request stays).
  std::vector<InboundCalendarRoute> consumeCalendarRequest(std::optional<std::pair<std::string, RouteIntent>>& pending);

 Q_SIGNALS:
  void changed();
  void readFinished(int readID);
  void reconcileFinished();

 private:
  QCoro::Task<> drainCalendarReads();
  QCoro::Task<> readCalendar(std::string token);
  void reportSourceKey(const std::string& token, const std::string& key);
  QCoro::Task<app::PeopleWrite> applyAndMap();
  Date now() const;
  CalendarProviderKind kind() const;
  bool isUserEvent(const std::string& id) const;

  CalendarHost host_;
  CalendarSettings settings_;
  bool settingsUnreadable_ = false;
  CalendarAuthorization authorization_ = CalendarAuthorization::notDetermined;
  std::vector<AccountCalendars> accounts_;
  std::vector<CalendarInfo> newlyDiscovered_;
  std::optional<std::string> problem_;
  bool stale_ = false;
  bool refreshInFlight_ = false;
  std::string loadToken_;
  bool refreshPending_ = false;
  int activeRead_ = 0;  // id of the running read task; 0 when none
  int nextReadID_ = 0;
  int readPasses_ = 0;
  std::optional<std::string> lastExternalKey_;
  StringMap drafts_;
  std::vector<std::string> unresolvedLegacyKeys_;
  // Reminder reconciliations run one at a time; a newer one supersedes an
  // older one that is still waiting.
  bool reconciling_ = false;
  std::int64_t reconcileGeneration_ = 0;
  std::int64_t lastResultGeneration_ = 0;
  live::ReminderScheduleResult lastResult_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tessary::calendar
