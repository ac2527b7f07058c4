#include "App/AppModel/Wiring/AppAreas.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "App/AppModel/tests/Qt/ModelFixture.h"
#include "App/Calendar/Records/FakeCalendarProvider.h"
#include "App/People/Model/CommitmentRules.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

class Wired : public testing::ModelFixture {
 protected:
  void TearDown() override {
    areas_.reset();
    ModelFixture::TearDown();
  }

  AppAreas& make() {
    AppAreas::Options options;
    options.calendarProvider = [p = provider_] { return std::static_pointer_cast<calendar::CalendarProvider>(p); };
    options.reminders = &reminders_;
    options.contacts = [] { return ContactDirectory{}; };
    options.engine = [] { return std::shared_ptr<inference::LanguageEngine>(); };
    areas_ = std::make_unique<AppAreas>(environment(), routes_, options);
    return *areas_;
  }
  void waitForStart() {
    ASSERT_TRUE(spinUntil([&] { return areas_->model().startUpLoadFinished(); }));
  }
  void addCommitment(std::string id, std::string text) {
    Node node = newCommitmentNode(text, Parties{"me", "Grace"}, std::nullopt, Date::fromUnixSeconds(1797206400));
    node.id = NodeID(std::move(id));
    ExtractionPlan plan;
    plan.nodesToUpsert = {node};
    index_->applyExtraction(plan);
  }

  std::shared_ptr<calendar::FakeCalendarProvider> provider_ =
      std::make_shared<calendar::FakeCalendarProvider>(calendar::CalendarAuthorization::authorized);
  live::MeetingReminders reminders_;
  std::unique_ptr<AppAreas> areas_;
};

TEST_F(Wired, TheStartUpLoadPublishesPeopleAndLaterLoadsSeeNewOnes) {
  index_->createPerson(Node{NodeID("node_ana"), "Ana", NodePayload(Person{}), Confidence::certain,
                            NodeStatus::confirmed, Date{}, Date{}});
  AppModel& model = make().model();
  waitForStart();
  ASSERT_EQ(model.people().size(), 1u);
  EXPECT_EQ(model.people()[0].name, "Ana");
  const std::string anaRow = model.people()[0].id;

  index_->createPerson(Node{NodeID("node_bo"), "Bo", NodePayload(Person{}), Confidence::certain,
                            NodeStatus::confirmed, Date{}, Date{}});
  QCoro::waitFor(model.loadPeople());
  ASSERT_EQ(model.people().size(), 2u);
  EXPECT_EQ(model.people()[0].id, anaRow) << "a person keeps their row across loads";
  EXPECT_FALSE(model.problem(AppModel::Problem::people));
}

TEST_F(Wired, SearchingPeopleReloadsThemAndFindsNoneWhenTheyCannotBeRead) {
  auto addPerson = [&](std::string id, std::string name) {
    index_->createPerson(Node{NodeID(std::move(id)), std::move(name), NodePayload(Person{}), Confidence::certain,
                              NodeStatus::confirmed, Date{}, Date{}});
  };
  addPerson("node_jo", "Joanne");
  addPerson("node_ann", "Ann");
  addPerson("node_bo", "Bo");
  AppModel& model = make().model();
  waitForStart();
  addPerson("node_anna", "Anna");  // only a reload sees her

  const auto found = QCoro::waitFor(model.searchPeople(" ann "));
  ASSERT_TRUE(found);
  std::vector<std::string> nodes;
  for (const auto& hit : *found) nodes.push_back(hit.nodeID);
  EXPECT_EQ(nodes, (std::vector<std::string>{"node_ann", "node_anna", "node_jo"}));
  EXPECT_EQ(model.people().size(), 4u);

  IndexDatabase::setFaultInjector([](std::string_view step, const std::filesystem::path&) {
    if (step == "peopleRead") throw std::runtime_error("broken");
  });
  EXPECT_EQ(QCoro::waitFor(model.searchPeople("ann")), std::nullopt)
      << "the people kept from the last load are not searched";
  IndexDatabase::clearFaultInjector();
  const auto again = QCoro::waitFor(model.searchPeople("bo"));
  ASSERT_TRUE(again);
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ((*again)[0].name, "Bo");
}

TEST_F(Wired, CommitmentsAreMergedOnLoadAndTheBoardWritesIntoTheModelsRows) {
  addCommitment("node_b", "Send the deck");
  addCommitment("node_a", "send the DECK");
  AppAreas& areas = make();
  AppModel& model = areas.model();
  waitForStart();
  EXPECT_EQ(&areas.commitments().acceptanceRecord(), model.acceptanceRecord().get());
  ASSERT_EQ(model.commitments().size(), 1u) << "duplicates are folded before the rows are made";
  const auto row = model.commitments()[0];
  EXPECT_EQ(row.nodeID, "node_a");
  EXPECT_EQ(row.direction, Vault::Direction::owe);
  EXPECT_FALSE(row.due.empty()) << "the people area's status label is used";

  EXPECT_TRUE(QCoro::waitFor(areas.commitments().setCommitmentDone("node_a", true)));
  ASSERT_EQ(model.commitments().size(), 1u);
  EXPECT_TRUE(model.commitments()[0].done);
}

TEST_F(Wired, AcceptingAnActionItemMarksTheModelsRowsAndTheSharedRecord) {
  AppAreas& areas = make();
  AppModel& model = areas.model();
  waitForStart();
  Vault::ActionItem item;
  item.text = "Send the deck";
  model.editMeetings([&](std::vector<Vault::Meeting>& meetings) {
    Vault::Meeting meeting;
    meeting.docID = "doc_1";
    meeting.actions = {item};
    meetings.push_back(meeting);
  });
  item = model.meetings().back().actions[0];

  ASSERT_TRUE(QCoro::waitFor(areas.commitments().acceptAction(item, "doc_1", Vault::Direction::owe, "Grace")));
  EXPECT_TRUE(model.meetings().back().actions[0].accepted);
  EXPECT_TRUE(model.acceptedActions().contains(acceptanceKey(item, "doc_1")));
  ASSERT_EQ(model.commitments().size(), 1u);
  EXPECT_EQ(model.commitments()[0].person, "Grace");

  ASSERT_TRUE(QCoro::waitFor(areas.commitments().unacceptAction(item, "doc_1")));
  EXPECT_FALSE(model.meetings().back().actions[0].accepted);
  EXPECT_TRUE(model.acceptedActions().empty());

  // A board row with no node lives only in the model and is removed there.
  Vault::Commitment draft;
  draft.text = "Call the bank";
  model.editCommitments([&](std::vector<Vault::Commitment>& rows) { rows.push_back(draft); });
  EXPECT_TRUE(QCoro::waitFor(areas.commitments().deleteCommitment(draft)));
  for (const auto& row : model.commitments()) EXPECT_NE(row.id, draft.id);
}

TEST_F(Wired, DeletingAllDataResetsTheCalendarSettingsAndDrafts) {
  put("calendar_settings.json", "not json");
  AppAreas& areas = make();
  AppModel& model = areas.model();
  waitForStart();
  EXPECT_TRUE(areas.calendar().settingsUnreadable());
  EXPECT_TRUE(model.problem(AppModel::Problem::calendarStore));
  Vault::Event event;
  event.id = "e1";
  areas.calendar().setEventNoteDraft("bring the numbers", event);
  ASSERT_FALSE(areas.calendar().eventNoteDrafts().empty());

  QCoro::waitFor(model.deleteAllData());
  EXPECT_FALSE(areas.calendar().settingsUnreadable());
  EXPECT_EQ(areas.calendar().settings(), calendar::CalendarSettings{});
  EXPECT_TRUE(areas.calendar().eventNoteDrafts().empty());
  EXPECT_FALSE(model.problem(AppModel::Problem::calendarStore));
}

TEST_F(Wired, TheCalendarAccessNoticeReadsTheCalendarIntoTheModel) {
  AppAreas& areas = make();
  waitForStart();
  const int before = areas.calendar().readPasses();
  areas.notice("tessary.somethingElse");
  settle();
  EXPECT_EQ(areas.calendar().readPasses(), before);
  areas.notice(calendar::kCalendarAccessChanged);
  ASSERT_TRUE(spinUntil([&] { return areas.calendar().readPasses() > before; }));
  ASSERT_TRUE(spinUntil([&] { return !areas.model().calendarRefreshInFlight(); }));
  EXPECT_TRUE(areas.model().calendarEventsAuthoritative());
}

}  // namespace
}  // namespace tessary::app
