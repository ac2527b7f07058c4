#include "App/DocumentOperations/ActionItems.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/DocumentOperations.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

constexpr auto kMeeting = ActionCanvas::meeting;

class ActionItemsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    auto handles = appHandles();
    handles.pruneAcceptanceRecord = [this](const std::string& node) { pruned.push_back(node); };
    installAppHandles(handles);
    addRecording("doc-a");
    model.actionRows["row-a"] = {std::string("doc-a"), {}};
    model.actionRows["row-demo"] = {std::nullopt, {}};
  }
  std::vector<Node> commitments() {
    std::vector<Node> out;
    for (auto& node : db().allNodesStrict()) {
      if (node.payload.is<Commitment>()) out.push_back(node);
    }
    return out;
  }
  Vault::ActionItem itemFor(const Node& node) {
    Vault::ActionItem item;
    item.text = node.label;
    item.nodeID = node.id.rawValue();
    return item;
  }
  PlainModel model;
  std::vector<std::string> pruned;
};

TEST_F(ActionItemsTest, AddWritesACommitmentAnchoredInTheTranscriptOrAnItemInMemory) {
  EXPECT_FALSE(addAction(model, kMeeting, "row-a", " \n", "Ana"));
  EXPECT_TRUE(model.problems.empty());
  EXPECT_TRUE(addAction(model, kMeeting, "row-a", "  Send the deck \n", " \t"));
  auto stored = commitments();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].label, "Send the deck");
  EXPECT_EQ(stored[0].payload.as<Commitment>()->owedBy, "Me");
  EXPECT_EQ(db().allProvenance().front().segmentID, SegmentID("doc-a-s0"));
  EXPECT_EQ(model.actionReloads.size(), 1u);

  EXPECT_TRUE(addAction(model, kMeeting, "row-demo", "Book the room", " Bo "));
  ASSERT_EQ(model.actionRows["row-demo"].actions.size(), 1u);
  EXPECT_EQ(model.actionRows["row-demo"].actions[0].owner, "Bo");
  EXPECT_FALSE(addAction(model, kMeeting, "no-row", "x", ""));
}

TEST_F(ActionItemsTest, FailuresAndRefusalsAreShownWithTheDraft) {
  auto doc = makeDocument("doc-empty");
  db().upsert(doc);
  model.actionRows["row-empty"] = {std::string("doc-empty"), {}};
  EXPECT_FALSE(addAction(model, kMeeting, "row-empty", "Send the deck", "Ana"));
  EXPECT_EQ(model.problems.back(), "There’s no transcript here yet to attach an action item to. Once this recording "
                                   "has text, you can add action items to it.");
  EXPECT_EQ(model.drafts.back(), "Send the deck");
  EXPECT_EQ(model.problemOwners.back(), "Ana");

  failIndexStep("createCommitment");
  LogCapture log;
  EXPECT_FALSE(addAction(model, kMeeting, "row-a", "Send the deck", "Ana"));
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(model.problems.back(), "Couldn’t add that action item. Nothing was changed — please try again.");
  EXPECT_TRUE(log.contains("[commitment] failed to add that action item: injected fault"));

  auto held = *DocumentOperations::shared().begin(DocumentOperations::Kind::reTranscribe, "doc-a").claim;
  EXPECT_FALSE(addAction(model, kMeeting, "row-a", "Send the deck", "Ana"));
  EXPECT_EQ(model.actionProblems.back(), "Re-transcribing is still running on this recording. Try again when it finishes.");
  DocumentOperations::shared().end(held);
  EXPECT_TRUE(commitments().empty());

  Vault::ActionItem gone;
  gone.nodeID = "node_gone";
  model.actionRows["row-a"].actions = {gone};
  EXPECT_FALSE(editAction(model, kMeeting, "row-a", gone, "New words"));
  EXPECT_EQ(model.problems.back(), "That action item is no longer here — it was removed somewhere else.");
}

TEST_F(ActionItemsTest, RewordChangeAndRemoveAGraphItem) {
  ASSERT_TRUE(addAction(model, kMeeting, "row-a", "Send the deck", "Ana"));
  auto item = itemFor(commitments().front());
  model.actionRows["row-a"].actions = {item};

  EXPECT_TRUE(editAction(model, kMeeting, "row-a", item, " Send the final deck "));
  EXPECT_EQ(commitments().front().label, "Send the final deck");
  EXPECT_EQ(commitments().front().payload.as<Commitment>()->text, "Send the final deck");
  EXPECT_EQ(model.actionRows["row-a"].actions[0].text, "Send the final deck");
  EXPECT_EQ(model.reviewChanges, 1);

  const auto friday = Date::fromReferenceSeconds(800000000);
  EXPECT_TRUE(updateActionDetails(model, kMeeting, item, std::nullopt, " Bo\t", friday));
  auto commitment = *commitments().front().payload.as<Commitment>();
  EXPECT_EQ(commitment.owedBy, "Ana");
  EXPECT_EQ(commitment.owedTo, "Bo");
  EXPECT_EQ(commitment.due, friday);

  EXPECT_TRUE(removeAction(model, kMeeting, "row-a", item));
  EXPECT_TRUE(commitments().empty());
  EXPECT_EQ(pruned, std::vector<std::string>{*item.nodeID});

  Vault::ActionItem memoryOnly;
  memoryOnly.text = "Call";
  model.actionRows["row-demo"].actions = {memoryOnly};
  EXPECT_TRUE(removeAction(model, kMeeting, "row-demo", memoryOnly));
  EXPECT_TRUE(model.actionRows["row-demo"].actions.empty());
}

}  // namespace
}  // namespace tessary::docops::testing
