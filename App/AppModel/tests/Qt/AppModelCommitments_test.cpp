#include <qcoro/qcorotimer.h>

#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

using namespace std::chrono_literals;

Node commitmentNode(std::string id) {
  return Node{NodeID(std::move(id)), "c", NodePayload(Commitment{"send the deck", "me", "Grace"}), Confidence(0.9),
              NodeStatus::confirmed, Date{}, Date{}};
}

TEST_F(ModelFixture, OnlyTheNewestCommitmentLoadPublishes) {
  bool holdNext = false;
  auto env = environment();
  env.seams.mergeDuplicateCommitments = [&](std::vector<Node>) -> QCoro::Task<bool> {
    if (holdNext) {
      holdNext = false;
      co_await QCoro::sleepFor(300ms);
    }
    co_return false;
  };
  auto& model = makeModel(std::move(env));
  waitForStartUp();
  EXPECT_TRUE(model.commitments().empty());

  holdNext = true;
  auto older = model.loadCommitments();  // read the empty graph, then held
  index_->upsert(commitmentNode("n1"));
  auto newer = model.loadCommitments();
  ASSERT_TRUE(spinUntil([&] { return newer.isReady(); }));
  ASSERT_EQ(model.commitments().size(), 1u);
  ASSERT_TRUE(spinUntil([&] { return older.isReady(); }));
  EXPECT_EQ(model.commitments().size(), 1u) << "the older, emptier read does not replace the newer list";
}

TEST_F(ModelFixture, AnUnreadableGraphKeepsTheRowsAndSaysSo) {
  auto& model = makeModel(environment());
  index_->upsert(commitmentNode("n1"));
  waitForStartUp();
  ASSERT_EQ(model.commitments().size(), 1u);
  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "reviewRead") throw std::runtime_error("locked");
  });
  auto load = model.loadCommitments();
  ASSERT_TRUE(spinUntil([&] { return load.isReady(); }));
  EXPECT_EQ(model.commitments().size(), 1u);
  EXPECT_EQ(model.problem(AppModel::Problem::commitments),
            "Your commitments couldn’t be read, so this may be out of date.");
  IndexDatabase::clearFaultInjector();
  auto again = model.loadCommitments();
  ASSERT_TRUE(spinUntil([&] { return again.isReady(); }));
  EXPECT_FALSE(model.problem(AppModel::Problem::commitments));
}

}  // namespace
}  // namespace tessary::app::testing

namespace tessary::app::testing {
namespace {

TEST_F(ModelFixture, CommitmentsCitedByARecording) {
  addDocument("doc_a", DocumentKind::meeting, 1000, "A", {{"Ann", "one"}, {"Bo", "two"}});
  addDocument("doc_b", DocumentKind::meeting, 1100, "B", {{"Cy", "three"}});
  index_->upsert(commitmentNode("c1"));
  index_->upsert(commitmentNode("c2"));
  index_->upsert(Node{NodeID("person"), "Ann", NodePayload(Person{}), Confidence(1), NodeStatus::confirmed, Date{},
                      Date{}});
  auto cite = [&](std::string id, std::string ref, std::string segment, auto kind) {
    index_->insertProvenanceIfAbsent(Provenance{std::move(id), std::move(ref), kind, SegmentID(std::move(segment))});
  };
  cite("p1", "c1", "doc_a-s0", Provenance::RefKind::node);
  cite("p2", "c1", "doc_a-s1", Provenance::RefKind::node);
  cite("p3", "c2", "doc_b-s0", Provenance::RefKind::node);
  cite("p4", "c2", "doc_a-s0", Provenance::RefKind::edge);
  cite("p5", "person", "doc_a-s0", Provenance::RefKind::node);
  cite("p6", "gone", "doc_a-s1", Provenance::RefKind::node);
  auto& model = makeModel(environment());
  waitForStartUp();
  auto cited = model.citedCommitmentIDs("doc_a");
  ASSERT_TRUE(spinUntil([&] { return cited.isReady(); }));
  EXPECT_EQ(QCoro::waitFor(cited), (std::set<std::string>{"c1"}));
  auto none = model.citedCommitmentIDs("doc_missing");
  ASSERT_TRUE(spinUntil([&] { return none.isReady(); }));
  EXPECT_TRUE(QCoro::waitFor(none).empty());
}

}  // namespace
}  // namespace tessary::app::testing
