#include "App/Memory/ChunkPacking.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessary::memory::chunking {
namespace {

// n words of "abc" (each 1.35 tokens by words, never more by characters).
std::string words(std::size_t n, const std::string& word = "abc") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + word;
  return out;
}

// A text of about `tokens` estimated tokens.
std::string tokens(std::size_t t) { return words(static_cast<std::size_t>(std::ceil(t / 1.35))); }

Unit unit(const std::string& id, std::optional<std::string> speaker, std::string text, std::optional<double> start = {},
          std::optional<double> end = {}) {
  return {id, std::move(speaker), start, end, std::move(text)};
}

TEST(ChunkPacking, TokenEstimate) {
  struct Case {
    std::string text;
    std::size_t estimate;
  } cases[] = {{"", 0},          {" \n\t", 0},       {"abc", 1},         {words(3), 4},
               {words(59), 79},  {words(60), 81},    {words(297), 400},  {words(371), 500},
               {std::string(40, 'x'), 10}, {"a\nb\tc", 4}};
  for (const auto& c : cases) EXPECT_EQ(estimateTokens(c.text), c.estimate) << c.text.substr(0, 20);
}

TEST(ChunkPacking, ShortOpeningLinesJoinTheNextSpeaker) {
  auto drafts = pack({unit("s1", "Ann", tokens(60), 0, 1), unit("s2", "Ben", tokens(100), 1, 2)});
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].speakers, (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_EQ(drafts[0].segmentIDs, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(drafts[0].tsStart, 0);
  EXPECT_EQ(drafts[0].tsEnd, 2);

  drafts = pack({unit("s1", "Ann", tokens(90)), unit("s2", "Ben", tokens(100))});
  EXPECT_EQ(drafts.size(), 2u);
  // Same speaker, but 300 + 120 passes the target.
  drafts = pack({unit("s1", "Ann", tokens(300)), unit("s2", "Ann", tokens(120))});
  EXPECT_EQ(drafts.size(), 2u);
  // No speaker continues a draft without speakers.
  drafts = pack({unit("s1", std::nullopt, tokens(90)), unit("s2", std::nullopt, tokens(90))});
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_TRUE(drafts[0].speakers.empty());
}

TEST(ChunkPacking, BlankUnitsAreSkippedAndTheLastShortDraftMergesBack) {
  EXPECT_TRUE(pack({unit("s1", "Ann", "  \n")}).empty());
  struct Case {
    std::size_t first, last;
    std::size_t drafts;
  } cases[] = {{395, 50, 1}, {460, 50, 2}, {300, 85, 2}};
  for (const auto& c : cases) {
    const auto drafts = pack({unit("a", "Ann", tokens(c.first)), unit("b", "Ben", tokens(c.last))});
    EXPECT_EQ(drafts.size(), c.drafts) << c.first << "+" << c.last;
  }
}

TEST(ChunkPacking, OversizedUnitsAreSplitAndCarryTheirSegment) {
  EXPECT_EQ(pack({unit("s", "Ann", words(370))}).size(), 1u);  // 499 tokens
  const auto slices = pack({unit("s", "Ann", std::string(4000, 'x'), 3, 9)});
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].text.size(), 1600u);
  EXPECT_EQ(slices[2].text.size(), 800u);
  for (const auto& d : slices) {
    EXPECT_EQ(d.segmentIDs, (std::vector<std::string>{"s"}));
    EXPECT_EQ(d.tsStart, 3);
    EXPECT_EQ(d.tsEnd, 9);
  }
  EXPECT_EQ(splitOversized(" \n "), (std::vector<std::string>{" \n "}));
  // Sentences are packed up to about 400 tokens.
  std::string text;
  for (int i = 0; i < 10; ++i) text += words(100) + ". ";
  const auto pieces = splitOversized(text);
  ASSERT_GE(pieces.size(), 3u);
  for (const auto& p : pieces) EXPECT_LE(estimateTokens(p), 410u);
}

TEST(ChunkPacking, Tail) {
  EXPECT_EQ(tail(words(30)), words(30));
  EXPECT_EQ(tail(words(200)), words(56));
  EXPECT_EQ(tail(""), "");
}

TEST(ChunkPacking, SourceHash) {
  Segment a{.id = SegmentID("a"), .documentID = DocumentID("d"), .idx = 0, .speaker = "Ann", .text = "Hi"};
  Segment b{.id = SegmentID("b"), .documentID = DocumentID("d"), .idx = 1, .text = "Yes"};
  // SHA-256 of "v1|Standup|a|0|Ann|Hib|1||Yes".
  EXPECT_EQ(sourceHash("Standup", std::nullopt, {a, b}),
            "3e2ae9be68fd84e15ca58da1055417ba7bc76201dbb6b8c687c16c9232a5b8c5");
  const auto base = sourceHash("Standup", std::nullopt, {a, b});
  EXPECT_NE(sourceHash("Standup", std::string("sum"), {a, b}), base);
  EXPECT_NE(sourceHash("Standup!", std::nullopt, {a, b}), base);
  auto moved = b;
  moved.tsStart = 5;  // times are not covered
  EXPECT_EQ(sourceHash("Standup", std::nullopt, {a, moved}), base);
}

TEST(ChunkPacking, TranscriptOrder) {
  Segment late{.id = SegmentID("late"), .documentID = DocumentID("d"), .idx = 1, .tsStart = 0.5};
  Segment none{.id = SegmentID("none"), .documentID = DocumentID("d"), .idx = 1};
  Segment first{.id = SegmentID("first"), .documentID = DocumentID("d"), .idx = 0, .tsStart = 9};
  std::vector<Segment> s{late, none, first};
  orderForChunking(s);
  EXPECT_EQ(s[0].id.rawValue(), "first");
  EXPECT_EQ(s[1].id.rawValue(), "none");
  EXPECT_EQ(s[2].id.rawValue(), "late");
}

}  // namespace
}  // namespace tessary::memory::chunking
