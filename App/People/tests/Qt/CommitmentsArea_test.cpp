#include "App/People/Qt/CommitmentsArea.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>

#include <fstream>

#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace {

namespace fs = std::filesystem;

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("board-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    index_ = std::make_shared<IndexDatabase>(dir_ / "index.sqlite");
    record_ = std::make_shared<AcceptanceRecord>(dir_, [this](std::string_view step, const fs::path&) {
      if (failRecordWrites_ && step == "write") throw std::runtime_error("disk full");
    });
    record_->load();
    CommitmentsHost host;
    host.index = index_;
    host.userName = [] { return std::string("Sam"); };
    host.now = [] { return Date::fromUnixSeconds(1797206400); };
    host.calendar = calendar::UserCalendar("UTC", "en_US");
    host.dayCalendar = DayCalendar::gregorian("UTC");
    host.loadCommitments = [this]() -> QCoro::Task<> {
      ++loads_;
      co_return;
    };
    host.reviewSourceChanged = [this] { ++reviews_; };
    host.reportActionProblem = [this](std::string message, std::optional<std::string>, std::optional<std::string>) {
      problems_.push_back(std::move(message));
    };
    host.setActionAccepted = [this](const std::string& key, bool accepted) { accepted_[key] = accepted; };
    host.applyDoneLocally = [this](const std::string& id, bool done) { localDone_[id] = done; };
    area_ = std::make_unique<CommitmentsArea>(std::move(host), record_);
  }
  void TearDown() override {
    IndexDatabase::clearFaultInjector();
    area_.reset();
    index_.reset();
    fs::remove_all(dir_);
  }
  template <class T>
  T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }
  std::vector<Node> commitments() {
    std::vector<Node> out;
    for (auto& n : index_->allNodes())
      if (n.payload.is<Commitment>()) out.push_back(n);
    return out;
  }

  fs::path dir_;
  std::shared_ptr<IndexDatabase> index_;
  std::shared_ptr<AcceptanceRecord> record_;
  std::unique_ptr<CommitmentsArea> area_;
  bool failRecordWrites_ = false;
  int loads_ = 0, reviews_ = 0;
  std::vector<std::string> problems_;
  std::map<std::string, bool> accepted_, localDone_;
};

TEST_F(Board, AddStoresPartiesAndReusesAnEqualOpenCommitment) {
  const auto first = run(area_->addCommitment("  Send deck ", Vault::Direction::owed, "  ", "", std::nullopt));
  ASSERT_TRUE(first);
  auto nodes = commitments();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_FALSE(nodes[0].payload.as<Commitment>()->owedBy);
  EXPECT_EQ(nodes[0].payload.as<Commitment>()->owedTo, "Sam");
  EXPECT_EQ(run(area_->addCommitment("Send deck", Vault::Direction::owed, "", "", std::nullopt)), first);
  EXPECT_FALSE(run(area_->addCommitment(" \n", Vault::Direction::owe, "Ana", "", std::nullopt)));
  EXPECT_TRUE(problems_.empty());
  EXPECT_EQ(loads_, 2);
  EXPECT_EQ(reviews_, 2);
  const auto dated = run(area_->addCommitment("Call", Vault::Direction::owe, "Ana", "tomorrow", std::nullopt));
  EXPECT_TRUE(index_->node(NodeID(*dated))->payload.as<Commitment>()->due);
}

TEST_F(Board, DoneOnAMissingNodeReportsAndPatchesBack) {
  EXPECT_FALSE(run(area_->setCommitmentDone("node_gone", true)));
  EXPECT_EQ(problems_, (std::vector<std::string>{"That action item is no longer here — it was removed somewhere else."}));
  EXPECT_EQ(localDone_["node_gone"], false);
  const auto id = *run(area_->addCommitment("Ship", Vault::Direction::owe, "Ana", "", std::nullopt));
  EXPECT_TRUE(run(area_->setCommitmentDone(id, true)));
  const auto stored = *index_->node(NodeID(id))->payload.as<Commitment>();
  EXPECT_TRUE(stored.done);
  EXPECT_EQ(stored.resolvedAt, Date::fromUnixSeconds(1797206400));
}

TEST_F(Board, WriteFailuresAtEachStepReport) {
  const auto id = *run(area_->addCommitment("Ship", Vault::Direction::owe, "Ana", "", std::nullopt));
  IndexDatabase::setFaultInjector([](std::string_view at, const fs::path&) {
    if (at == "mutateNode") throw std::runtime_error("injected");
  });
  EXPECT_FALSE(run(area_->setCommitmentDone(id, true)));
  EXPECT_EQ(problems_.back(), "Couldn’t mark that done. Nothing was changed — please try again.");
  Vault::Commitment row;
  row.nodeID = id;
  EXPECT_FALSE(run(area_->updateCommitment(row, "Ship it", "Ana", DueEdit{}, Vault::Direction::owe)));
  EXPECT_EQ(problems_.back(), "Couldn’t save that change. Nothing was changed — please try again.");
  IndexDatabase::clearFaultInjector();
  EXPECT_FALSE(index_->node(NodeID(id))->payload.as<Commitment>()->done);
  EXPECT_TRUE(index_->node(NodeID(id)));
  IndexDatabase::setFaultInjector([](std::string_view at, const fs::path&) {
    if (at == "createCommitment") throw std::runtime_error("injected");
  });
  EXPECT_FALSE(run(area_->addCommitment("New", Vault::Direction::owe, "Ana", "", std::nullopt)));
  EXPECT_EQ(problems_.back(), "Couldn’t add that commitment. Nothing was changed — please try again.");
}

TEST_F(Board, DuplicatesFoldIntoTheSmallestIdUnlessTheRecordNamesOne) {
  const Date now = Date::fromUnixSeconds(1797206400);
  const auto make = [&](std::string id, std::string text, bool done = false) {
    Node node = newCommitmentNode(text, Parties{"Sam", "Ana"}, std::nullopt, now);
    node.id = NodeID(std::move(id));
    node.payload.as<Commitment>()->done = done;
    ExtractionPlan plan;
    plan.nodesToUpsert = {node};
    index_->applyExtraction(plan);
  };
  make("node_b", "Send the deck");
  make("node_a", "send the DECK");
  make("node_c", "Send the deck", true);
  make("node_d", "Other");
  make("node_e", "Other");
  record_->set("node:node_e", "node_e", false);
  EXPECT_TRUE(run(area_->mergeDuplicateCommitments(commitments())));
  std::set<std::string> left;
  for (const auto& n : commitments()) left.insert(n.id.rawValue());
  EXPECT_EQ(left, (std::set<std::string>{"node_a", "node_c", "node_d", "node_e"}));
  EXPECT_FALSE(run(area_->mergeDuplicateCommitments(commitments())));
  record_->remove("node:node_e");
  IndexDatabase::setFaultInjector([](std::string_view at, const fs::path&) {
    if (at == "mergeCommitments") throw std::runtime_error("injected");
  });
  EXPECT_FALSE(run(area_->mergeDuplicateCommitments(commitments())));
  IndexDatabase::clearFaultInjector();
  EXPECT_TRUE(run(area_->mergeDuplicateCommitments(commitments())));
}

TEST_F(Board, AcceptAndTakeOffATypedItem) {
  Vault::ActionItem item;
  item.text = "Draft the plan";
  EXPECT_TRUE(run(area_->acceptAction(item, std::string("doc_1"), Vault::Direction::owe, "Ana")));
  const auto node = record_->nodeFor("text:doc_1|draft the plan");
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->starts_with("node_"));
  EXPECT_TRUE(accepted_["text:doc_1|draft the plan"]);
  EXPECT_TRUE(area_->acceptsInFlight().empty());
  EXPECT_TRUE(run(area_->unacceptAction(item, std::string("doc_1"))));
  EXPECT_FALSE(index_->node(NodeID(*node)));
  EXPECT_FALSE(record_->nodeFor("text:doc_1|draft the plan"));
  EXPECT_FALSE(run(area_->unacceptAction(item, std::string("doc_1"))));
}

TEST_F(Board, TakingOffAnItemThatReusedAnOlderCommitmentKeepsIt) {
  const auto older = *run(area_->addCommitment("Draft the plan", Vault::Direction::owe, "Ana", "", std::nullopt));
  Vault::ActionItem item;
  item.text = "Draft the plan";
  EXPECT_TRUE(run(area_->acceptAction(item, std::string("doc_1"), Vault::Direction::owe, "Ana")));
  EXPECT_EQ(record_->nodeFor("text:doc_1|draft the plan"), older);
  EXPECT_TRUE(run(area_->unacceptAction(item, std::string("doc_1"))));
  EXPECT_TRUE(index_->node(NodeID(older)));
  EXPECT_FALSE(record_->nodeFor("text:doc_1|draft the plan"));
}

TEST_F(Board, AcceptRollsBackWhenTheRecordCannotBeWritten) {
  Vault::ActionItem item;
  item.text = "Book room";
  failRecordWrites_ = true;
  EXPECT_FALSE(run(area_->acceptAction(item, std::nullopt, Vault::Direction::owe, "")));
  EXPECT_TRUE(commitments().empty());
  EXPECT_TRUE(record_->entries().empty());
  EXPECT_EQ(problems_.back(),
            "Couldn’t record that you accepted this action item. It will show as not accepted when you reopen "
            "Tessary — please try again.");
  EXPECT_TRUE(area_->acceptsInFlight().empty());

  // An extracted item's node stays; only its changes remain.
  failRecordWrites_ = false;
  const auto id = *run(area_->addCommitment("Extracted", Vault::Direction::owed, "Bo", "", std::nullopt));
  Vault::ActionItem extracted;
  extracted.text = "Extracted";
  extracted.nodeID = id;
  failRecordWrites_ = true;
  EXPECT_FALSE(run(area_->acceptAction(extracted, std::nullopt, Vault::Direction::owe, "Ana")));
  EXPECT_EQ(index_->node(NodeID(id))->payload.as<Commitment>()->owedTo, "Ana");
  failRecordWrites_ = false;
  EXPECT_TRUE(run(area_->acceptAction(extracted, std::nullopt, Vault::Direction::owe, "Ana")));
  EXPECT_EQ(record_->nodeFor("node:" + id), id);
  EXPECT_TRUE(run(area_->unacceptAction(extracted, std::nullopt)));
  EXPECT_TRUE(index_->node(NodeID(id)));
}

TEST_F(Board, ASecondAcceptWhileTheFirstRunsDoesNothing) {
  Vault::ActionItem item;
  item.text = "Once";
  auto first = area_->acceptAction(item, std::nullopt, Vault::Direction::owe, "");
  EXPECT_EQ(area_->acceptsInFlight().size(), 1u);
  EXPECT_FALSE(run(area_->acceptAction(item, std::nullopt, Vault::Direction::owe, "")));
  EXPECT_TRUE(run(std::move(first)));
  EXPECT_EQ(commitments().size(), 1u);
}

TEST_F(Board, UnreadableRecordRefusesAccepting) {
  std::ofstream(dir_ / sidecar::kAcceptedActions) << "";
  record_->load();
  Vault::ActionItem item;
  item.text = "x";
  EXPECT_FALSE(run(area_->acceptAction(item, std::nullopt, Vault::Direction::owe, "")));
  EXPECT_EQ(problems_.back(),
            "Your accepted action items couldn’t be read, so accepting is paused until they can. Nothing was changed.");
  EXPECT_TRUE(commitments().empty());
}

}  // namespace
}  // namespace tessary::app
