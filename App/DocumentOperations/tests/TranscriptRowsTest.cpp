#include "App/DocumentOperations/TranscriptRows.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"

namespace tessary::docops::testing {
namespace {

Segment segment(const std::string& id, std::optional<std::string> speaker, std::optional<double> start,
                const std::string& text) {
  Segment s{SegmentID(id), DocumentID("doc")};
  s.speaker = std::move(speaker);
  s.tsStart = start;
  s.tsEnd = start ? std::optional<double>(*start + 1) : std::nullopt;
  s.text = text;
  return s;
}

TEST(TranscriptLines, MergesOneSpeakerAcrossBlankSegmentsAndOrdersByStart) {
  auto lines = transcriptLines({
      segment("s4", "Bo", 30, "Later."),
      segment("s1", "Ana", 1, " First part. "),
      segment("s2", "Ana", 2, "  \n "),
      segment("s3", "Ana", 3, "Second part."),
      segment("s5", std::nullopt, 40, "Nobody named."),
      segment("s6", "Speaker", 41, "Literal speaker."),
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].speaker, "Ana");
  EXPECT_EQ(lines[0].text, "First part. Second part.");
  EXPECT_EQ(lines[0].segIDs, (std::vector<std::string>{"s1", "s3"}));
  EXPECT_EQ(lines[0].time, "0:01");
  EXPECT_EQ(lines[0].tsEnd, 4.0);
  EXPECT_EQ(lines[1].speaker, "Bo");
  EXPECT_EQ(lines[2].speaker, "Speaker");
  EXPECT_EQ(lines[2].text, "Nobody named. Literal speaker.");
  EXPECT_NE(lines[0].id, lines[1].id);
}

TEST(TranscriptLines, UntimedSegmentsCountAsZeroAndKeepTheirOrder) {
  auto lines = transcriptLines({segment("a", "X", std::nullopt, "one"), segment("b", "Y", 0, "two"),
                                segment("c", "Z", std::nullopt, "three")});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "one");
  EXPECT_EQ(lines[2].text, "three");
  EXPECT_EQ(lines[2].time, "0:00");
}

TEST(TranscriptLines, TimeLabels) {
  struct Case {
    double seconds;
    const char* label;
  };
  for (auto [seconds, label] : std::vector<Case>{
           {-2.4, "0:00"}, {0, "0:00"}, {59.5, "1:00"}, {61.5, "1:02"}, {3725, "62:05"}, {0.49, "0:00"}}) {
    EXPECT_EQ(formatMinutesSeconds(seconds), label) << seconds;
  }
}

Node commitmentNode(const std::string& id, std::optional<std::string> owedBy, std::optional<std::string> owedTo) {
  Commitment c;
  c.text = "Send the draft";
  c.owedBy = std::move(owedBy);
  c.owedTo = std::move(owedTo);
  c.done = true;
  return Node{NodeID(id), "Send the draft", NodePayload(c), Confidence::certain, NodeStatus::confirmed,
              Date::fromReferenceSeconds(0), Date::fromReferenceSeconds(0)};
}

Provenance cite(const std::string& node, const std::string& segmentID) {
  return Provenance{"p-" + node + segmentID, node, Provenance::RefKind::node, SegmentID(segmentID)};
}

TEST(ActionItems, OwnerFallsBackToANamedSpeakerOnlyInTheTranscriptsList) {
  const std::vector<Segment> segments{segment("s1", "Speaker 2", 0, "I'll send it"),
                                      segment("s2", "Maya", 5, "I'll send it")};
  const std::set<std::string> ids{"s1", "s2"};
  auto node = commitmentNode("n1", std::nullopt, std::nullopt);

  auto generic = transcriptActionItem(node, {cite("n1", "s1")}, ids, segments, {});
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic->owner, "—");
  EXPECT_EQ(generic->owedBy, std::nullopt);

  auto named = transcriptActionItem(node, {cite("n1", "s2")}, ids, segments, {"node:n1"});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->owner, "Maya");
  EXPECT_EQ(named->owedBy, "Maya");
  EXPECT_TRUE(named->accepted);
  EXPECT_TRUE(named->done);
  EXPECT_EQ(named->nodeID, "n1");

  auto meeting = meetingActionItem(node, {cite("n1", "s2")}, ids, {});
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->owner, "");
  EXPECT_EQ(meetingActionItem(commitmentNode("n2", std::nullopt, "Lee"), {cite("n2", "s1")}, ids, {})->owner, "Lee");
}

TEST(ActionItems, ANodeCitedOnlyElsewhereIsNotAnItem) {
  auto node = commitmentNode("n1", "Ana", std::nullopt);
  EXPECT_FALSE(transcriptActionItem(node, {cite("n1", "other")}, {"s1"}, {}, {}));
  EXPECT_FALSE(meetingActionItem(node, {cite("n9", "s1")}, {"s1"}, {}));
}

TEST(ActionItems, AcceptanceKeys) {
  Vault::ActionItem withNode;
  withNode.nodeID = "n7";
  withNode.text = "ignored";
  EXPECT_EQ(actionItemAcceptanceKey(withNode, "doc"), "node:n7");
  Vault::ActionItem plain;
  plain.text = "  Call  The Bank \t";
  EXPECT_EQ(actionItemAcceptanceKey(plain, "doc-1"), "text:doc-1|call  the bank");
  EXPECT_EQ(actionItemAcceptanceKey(plain, std::nullopt), "text:|call  the bank");
}

}  // namespace
}  // namespace tessary::docops::testing
