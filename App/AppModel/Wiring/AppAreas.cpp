#include "App/AppModel/Wiring/AppAreas.h"

#include <algorithm>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/AppModel/Model/RelativeDayLabel.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/People/Qt/PeopleSeams.h"
#include "Core/Runtime/Clock.h"

namespace tessary::app {

namespace {

QCoro::Task<> nothing() { co_return; }

}  // namespace

AppAreas::AppAreas(AppModelEnvironment environment, lifecycle::AppRoutes& routes, Options options)
    : options_(std::move(options)), voices_(environment.supportDirectory) {
  const AppModelEnvironment& env = environment;
  calendar_ = std::make_unique<calendar::CalendarArea>(calendarHost(env));

  PeopleLoadHost load;
  load.index = env.index;
  load.context = [this] {
    const AppModel& m = *model_;
    const PersonStores& stores = m.personStores();
    return DossierContext{m.userName(),   userAliases(m.userName()), stores.notes, stores.summaries, stores.bios,
                          options_.contacts ? options_.contacts() : ContactDirectory{},
                          now(),          [](Date date) { return relativeDayLabel(date); }};
  };
  load.publish = [this](std::vector<Vault::Person> people) { model_->setPeople(std::move(people)); };
  load.publishFingerprints = [this](std::map<std::string, std::string> fingerprints) {
    model_->setPersonSummaryFingerprints(std::move(fingerprints));
  };
  load.setPeopleProblem = [this](std::optional<std::string> text) {
    model_->setProblem(AppModel::Problem::people, std::move(text));
  };
  peopleLoad_ = std::make_unique<PeopleLoad>(std::move(load));

  auto peopleStores = [this]() -> PeopleStores& { return model_->editablePeopleStores(); };
  // Both claims end: a brief the area is writing and one the model tracks.
  auto renew = [this](const std::string& nodeID) {
    briefs_->renewRequest(nodeID);
    model_->renewSummaryRequest(nodeID);
  };

  PeopleChangesHost changes;
  changes.supportDirectory = env.supportDirectory;
  changes.index = env.index;
  changes.voices = [this]() -> VoiceprintStore& { return voices_; };
  changes.people = peopleStores;
  changes.loadPeople = [this] { return loadPeople(); };
  changes.loadCommitments = [this] { return loadCommitments(); };
  changes.setPendingWorkProblem = [this](std::optional<std::string> text) {
    model_->setProblem(AppModel::Problem::pendingPeopleWork, std::move(text));
  };
  changes.renewSummaryRequest = renew;
  peopleChanges_ = std::make_unique<PeopleChanges>(std::move(changes));

  auto dossiers = [this]() -> std::vector<Vault::Person>& { return model_->editablePeople(); };
  PersonEditsHost edits;
  edits.supportDirectory = env.supportDirectory;
  edits.index = env.index;
  edits.people = peopleStores;
  edits.dossiers = dossiers;
  edits.dossiersChanged = [this] { model_->peopleEdited(); };
  edits.loadPeople = [this] { return loadPeople(); };
  edits.renewSummaryRequest = renew;
  edits.now = [this] { return now(); };
  personEdits_ = std::make_unique<PersonEdits>(std::move(edits));

  BriefsHost briefs;
  briefs.supportDirectory = env.supportDirectory;
  briefs.index = env.index;
  briefs.engine = options_.engine ? options_.engine : [] { return docops::sharedGemmaEngine(); };
  briefs.people = peopleStores;
  briefs.dossiers = dossiers;
  briefs.commitments = [this]() -> const std::vector<Vault::Commitment>& { return model_->commitments(); };
  briefs.userAliases = [this] { return userAliases(model_->userName()); };
  briefs.loadPeople = [this] { return loadPeople(); };
  briefs.changed = [this] { model_->personSummariesEdited(); };
  briefs.now = [this] { return now(); };
  briefs_ = std::make_unique<RelationshipBriefs>(std::move(briefs));

  fillSeams(environment.seams);
  CommitmentsHost board = commitmentsHost(env);
  model_ = std::make_unique<AppModel>(std::move(environment), routes);
  // The acceptance record is the model's; the board's merges run only after creation.
  commitments_ = std::make_unique<CommitmentsArea>(std::move(board), model_->acceptanceRecord());
  if (earlyStoreProblem_) model_->setProblem(AppModel::Problem::calendarStore, std::move(earlyStoreProblem_));
}

AppAreas::~AppAreas() { model_.reset(); }

void AppAreas::notice(std::string_view name) {
  if (name == calendar::kCalendarAccessChanged) calendar_->calendarAccessChanged();
}

Date AppAreas::now() const { return options_.now ? options_.now() : Clock::current()->wallNow(); }

QCoro::Task<> AppAreas::loadPeople() {
  auto load = peopleLoad_->loadPeople();
  co_await std::move(load);
}

QCoro::Task<> AppAreas::loadCommitments() { return model_ ? model_->loadCommitments() : nothing(); }

QCoro::Task<> AppAreas::resumePendingPersonOps() {
  auto resume = peopleChanges_->resumePendingPersonOps();
  co_await std::move(resume);
}

QCoro::Task<> AppAreas::deleteAllCalendarState() {
  calendar::ReminderChange change;
  change.kind = calendar::ReminderReconcile::deleteAll;
  auto reconcile = calendar_->applyReminderChange(std::move(change));
  co_await std::move(reconcile);
  calendar_->resetSettings();
  calendar_->clearDrafts();
}

void AppAreas::fillSeams(AppModelSeams& seams) {
  seams.commitmentStatusLabel = commitmentStatusLabelSeam();
  seams.appCreatedEvents = appCreatedEventsSeam();
  seams.mergeDuplicateCommitments = [this](std::vector<Node> nodes) {
    return commitments_->mergeDuplicateCommitments(std::move(nodes));
  };
  seams.loadPeople = [this] { return loadPeople(); };
  seams.resumePendingPersonOps = [this] { return resumePendingPersonOps(); };
  seams.loadCalendarSettings = [this] { return calendar_->loadCalendarSettings(); };
  seams.readCalendarAuthorization = [this] { calendar_->readCalendarAuthorization(); };
  seams.cancelAllReminders = [this] { return deleteAllCalendarState(); };
}

calendar::CalendarHost AppAreas::calendarHost(const AppModelEnvironment& env) {
  calendar::CalendarHost host;
  host.supportDirectory = env.supportDirectory;
  host.index = env.index;
  host.provider = options_.calendarProvider;
  host.reminders = options_.reminders;
  host.now = [this] { return now(); };
  host.userAliases = [this] { return userAliases(model_->userName()); };
  host.events = [this]() -> const std::vector<Vault::Event>& { return model_->events(); };
  host.setBaseEventsAndRebuild = [this](std::vector<Vault::Event> base) { model_->setBaseEvents(std::move(base)); };
  host.baseEvents = [this] { return model_->baseEvents(); };
  host.rebuildEvents = [this] { model_->rebuildEvents(); };
  host.sideStores = [this, support = env.supportDirectory] {
    const AppModel& m = *model_;
    calendar::CalendarSideStores stores;
    stores.supportDirectory = support;
    stores.userEventStore = m.userEventStore();
    stores.userEventsUnreadable = m.userEventsUnreadable();
    stores.eventNotes = m.eventNotes();
    stores.eventNotesUnreadable = m.eventNotesUnreadable();
    stores.titleOverrides = m.titleOverrides();
    stores.titleOverridesUnreadable = m.titleOverridesUnreadable();
    stores.eventKeySeeds = m.eventKeySeeds();
    return stores;
  };
  host.setSideStores = [this](const calendar::CalendarSideStores& stores) {
    model_->setCalendarStores({stores.userEventStore, stores.userEventsUnreadable, stores.eventNotes,
                               stores.eventNotesUnreadable, stores.titleOverrides, stores.titleOverridesUnreadable});
  };
  host.originalProviderTitle = [this] { return model_->originalProviderTitle(); };
  host.eventsAuthoritative = [this] { return model_->calendarEventsAuthoritative(); };
  host.markEventsAuthoritative = [this] { model_->setCalendarEventsAuthoritative(true); };
  host.setRefreshInFlight = [this](bool value) { model_->setCalendarRefreshInFlight(value); };
  host.setCalendarProblem = [this](std::optional<std::string> text) {
    model_->setProblem(AppModel::Problem::calendar, std::move(text));
  };
  host.setStoreProblem = [this](std::optional<std::string> text) {
    if (!model_) earlyStoreProblem_ = std::move(text);
    else model_->setProblem(AppModel::Problem::calendarStore, std::move(text));
  };
  host.setReminderProblem = [this](std::optional<std::string> text) {
    model_->setProblem(AppModel::Problem::reminder, std::move(text));
  };
  host.reminderProblem = [this] { return model_->problem(AppModel::Problem::reminder); };
  host.reviewSourceChanged = [this] {
    if (model_->onReviewSourceChanged) model_->onReviewSourceChanged();
  };
  host.editEvent = [this](const std::string& id, const std::function<void(Vault::Event&)>& edit) {
    model_->editEvent(id, edit);
  };
  return host;
}

CommitmentsHost AppAreas::commitmentsHost(const AppModelEnvironment& env) {
  CommitmentsHost host;
  host.index = env.index;
  host.userName = [this] { return model_->userName(); };
  host.now = [this] { return now(); };
  host.loadCommitments = [this] { return loadCommitments(); };
  host.reviewSourceChanged = [this] {
    if (model_->onReviewSourceChanged) model_->onReviewSourceChanged();
  };
  host.reportActionProblem = [this](std::string message, std::optional<std::string> draft,
                                    std::optional<std::string> owner) {
    model_->reportActionProblem(std::move(message), std::move(draft), std::move(owner));
  };
  host.setActionAccepted = [this](const std::string& key, bool accepted) { setActionAccepted(key, accepted); };
  host.applyDoneLocally = [this](const std::string& nodeID, bool done) { applyDoneLocally(nodeID, done); };
  host.editRow = [this](const std::string& rowID, const std::function<void(Vault::Commitment&)>& edit) {
    bool found = false;
    model_->editCommitments([&](std::vector<Vault::Commitment>& rows) {
      for (auto& row : rows)
        if (row.id == rowID && !row.nodeID) {
          edit(row);
          found = true;
          return;
        }
    });
    return found;
  };
  host.removeRow = [this](const std::string& rowID) {
    bool found = false;
    model_->editCommitments([&](std::vector<Vault::Commitment>& rows) {
      const auto before = rows.size();
      std::erase_if(rows, [&](const Vault::Commitment& row) { return row.id == rowID && !row.nodeID; });
      found = rows.size() != before;
    });
    return found;
  };
  return host;
}

void AppAreas::setActionAccepted(const std::string& key, bool accepted) {
  auto mark = [&](std::vector<Vault::ActionItem>& items, const std::optional<std::string>& docID) {
    for (auto& item : items)
      if (acceptanceKey(item, docID) == key) item.accepted = accepted;
  };
  model_->editMeetings([&](std::vector<Vault::Meeting>& meetings) {
    for (auto& meeting : meetings) mark(meeting.actions, meeting.docID);
  });
  model_->editTranscripts([&](std::vector<Vault::TranscriptFile>& transcripts) {
    for (auto& transcript : transcripts) mark(transcript.actions, transcript.docID);
  });
}

void AppAreas::applyDoneLocally(const std::string& nodeID, bool done) {
  model_->editCommitments([&](std::vector<Vault::Commitment>& rows) {
    for (auto& row : rows)
      if (row.nodeID == nodeID) row.done = done;
  });
  auto patch = [&](std::vector<Vault::ActionItem>& items) {
    for (auto& item : items)
      if (item.nodeID == nodeID) item.done = done;
  };
  model_->editMeetings([&](std::vector<Vault::Meeting>& meetings) {
    for (auto& meeting : meetings) patch(meeting.actions);
  });
  model_->editTranscripts([&](std::vector<Vault::TranscriptFile>& transcripts) {
    for (auto& transcript : transcripts) patch(transcript.actions);
  });
}

}  // namespace tessary::app
