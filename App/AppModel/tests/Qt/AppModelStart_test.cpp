#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

TEST_F(ModelFixture, LaunchOptions) {
  struct Case {
    std::vector<std::string> args;
    Screen screen;
    bool collapsed;
    std::optional<std::string> openDoc;
    std::int64_t revision;
    std::optional<std::string> person;
    bool addForm;
  };
  const Case cases[] = {
      {{}, Screen::review, false, std::nullopt, 0, std::nullopt, false},
      {{"--screen", "calendar", "--screen", "people"}, Screen::calendar, false, std::nullopt, 0, std::nullopt, false},
      {{"--screen", "Calendar"}, Screen::review, false, std::nullopt, 0, std::nullopt, false},
      {{"--screen"}, Screen::review, false, std::nullopt, 0, std::nullopt, false},
      {{"--collapsed", "--open", "doc_1", "--open", "doc_2"}, Screen::review, true, "doc_1", 1, std::nullopt, false},
      {{"--open"}, Screen::review, false, std::nullopt, 0, std::nullopt, false},
      {{"--add-form", "--open-person", "Grace"}, Screen::review, false, std::nullopt, 0, "Grace", true},
  };
  for (const auto& c : cases) {
    auto& model = makeModel(environment(c.args));
    EXPECT_EQ(model.screen(), c.screen);
    EXPECT_EQ(model.sidebarCollapsed(), c.collapsed);
    EXPECT_EQ(model.requestedOpenDocID(), c.openDoc);
    EXPECT_EQ(model.openRequestRevision(), c.revision);
    EXPECT_EQ(model.requestedOpenPerson(), c.person);
    EXPECT_EQ(model.autoShowAddCommitment(), c.addForm);
    waitForStartUp();
  }
}

TEST_F(ModelFixture, UserNameAndOpenRequestRevisions) {
  EXPECT_EQ(AppModel::defaultUserName("  \t "), "Me");
  EXPECT_EQ(AppModel::defaultUserName(" Ada Lovelace "), "Ada Lovelace");
  auto env = environment({"--open", "doc_1"});
  env.storedUserName = "";
  auto& model = makeModel(std::move(env));
  EXPECT_EQ(model.userName(), "") << "a stored empty name is used as it stands";

  model.setRequestedOpenDocID("doc_1");
  EXPECT_EQ(model.openRequestRevision(), 2) << "the same value again still counts";
  model.setRequestedOpenDocID(std::nullopt);
  EXPECT_EQ(model.openRequestRevision(), 2);
  model.setRequestedOpenPersonNodeID("n1");
  model.setRequestedOpenPersonNodeID("n1");
  EXPECT_EQ(model.personOpenRevision(), 2);
  waitForStartUp();
}

TEST_F(ModelFixture, UnreadableStoresAtStartPauseTheirWritesAndSayWhy) {
  put("accepted_actions.json", "nope");
  put("title_overrides.json", "[]");
  put("calendar_events.json", "{}");
  put("person_notes.json", "");
  auto& model = makeModel(environment());
  EXPECT_TRUE(model.acceptedActionsUnreadable());
  EXPECT_EQ(model.problem(AppModel::Problem::acceptedActions),
            "Your accepted action items couldn’t be read, so accepting is paused until they can. Nothing was changed.");
  EXPECT_TRUE(model.titleOverridesUnreadable());
  EXPECT_TRUE(model.userEventsUnreadable());
  EXPECT_EQ(model.problem(AppModel::Problem::calendarStore), "Your calendar events couldn’t be read.");
  EXPECT_TRUE(model.personStores().notesUnreadable);
  EXPECT_FALSE(model.eventNotesUnreadable());
  waitForStartUp();
  EXPECT_EQ(files::readFile(support() / "accepted_actions.json"), "nope");

  put("event_notes.json", "{\"k\": 3}");
  put("title_overrides.json", "{\"d\":\"T\"}");
  put("calendar_events.json", "[]");
  auto& second = makeModel(environment());
  EXPECT_EQ(second.problem(AppModel::Problem::calendarStore), "Your calendar notes couldn’t be read.");
  EXPECT_EQ(second.titleOverrides().at("d"), "T");
  waitForStartUp();
}

TEST_F(ModelFixture, TheStartUpLoadRunsItsStepsInOrder) {
  std::vector<std::string> steps;
  auto env = environment({"--search-demo", "budget"});
  auto step = [&](std::string name) {
    return [&steps, name]() -> QCoro::Task<> {
      steps.push_back(name);
      co_return;
    };
  };
  env.seams.resumePendingPersonOps = step("people ops");
  env.seams.bootstrapMeetingReminders = step("reminders");
  env.seams.mergeDuplicateCommitments = [&](std::vector<Node>) -> QCoro::Task<bool> {
    steps.push_back("commitments");
    co_return false;
  };
  env.seams.loadPeople = step("people");
  env.seams.retryPendingDeletionCleanup = [&]() -> QCoro::Task<std::vector<std::string>> {
    steps.push_back("cleanup");
    co_return std::vector<std::string>{"its index row", "its recording"};
  };
  env.seams.runSearch = [&](std::string query, std::string, std::stop_token) -> QCoro::Task<> {
    steps.push_back("search " + query);
    co_return;
  };
  auto& model = makeModel(std::move(env));
  EXPECT_TRUE(steps.empty()) << "the load starts after creation returns";
  waitForStartUp();
  EXPECT_EQ(steps, (std::vector<std::string>{"people ops", "reminders", "commitments", "people", "cleanup",
                                             "search budget"}));
  EXPECT_EQ(model.problem(AppModel::Problem::indexing),
            "A recording you deleted earlier left data behind that still cannot be removed: its index row, its "
            "recording.");
  for (Library l : {Library::transcripts, Library::dictations, Library::meetings})
    EXPECT_EQ(model.libraryRead(l).kind, LibraryReadState::Kind::loaded);
}

}  // namespace
}  // namespace tessary::app::testing
