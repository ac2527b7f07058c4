#include "App/AppModel/Qt/CommitmentNodeEdit.h"
#include "App/DocumentOperations/ActionItems.h"
#include "ModelFixture.h"

namespace tessary::app::testing {
namespace {

TEST_F(ModelFixture, TheCommitmentNodeEditKeepsLabelsAndStampsTheTime) {
  const Date created = Date::fromReferenceSeconds(10), now = Date::fromReferenceSeconds(500);
  index_->upsert(Node{NodeID("c1"), "send deck", NodePayload(Commitment{"send deck"}), Confidence(0.7),
                      NodeStatus::confirmed, created, created});
  index_->upsert(Node{NodeID("f1"), "a fact", NodePayload(Fact{"a fact", "detail"}), Confidence(1),
                      NodeStatus::confirmed, created, created});
  auto clock = [now] { return now; };
  struct Case {
    std::string text;
    std::string label;
  };
  const Case cases[] = {{"send deck", "send deck"}, {"", "send deck"}, {" ", " "}};
  for (const auto& c : cases) {
    const auto stored = index_->mutateCommitment(NodeID("c1"), commitmentNodeEdit(
                                                                   [&](Commitment& commitment, const Node&) {
                                                                     commitment.done = true;
                                                                     commitment.text = c.text;
                                                                   },
                                                                   clock));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->label, c.label) << "text '" << c.text << "'";
    EXPECT_EQ(stored->updatedAt, now);
    EXPECT_EQ(stored->createdAt, created);
    EXPECT_EQ(stored->confidence, Confidence(0.7));
    EXPECT_TRUE(stored->payload.as<Commitment>()->done);
  }
  EXPECT_THROW(index_->mutateCommitment(NodeID("f1"), commitmentNodeEdit([](Commitment&, const Node&) {}, clock)),
               docops::CommitmentWriteError);
}

}  // namespace
}  // namespace tessary::app::testing
