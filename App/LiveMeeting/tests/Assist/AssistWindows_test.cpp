#include "App/LiveMeeting/Assist/AssistWindows.h"

#include <gtest/gtest.h>

namespace tessary::live {
namespace {

using AssistWindows::Plan;
using AssistWindows::Range;

TEST(AssistWindowsTest, PlansCompletedWindowsAndTheTail) {
  const struct {
    std::int64_t recorded, incorporated;
    Plan expected;
  } cases[] = {
      {0, 0, {{}, std::nullopt, 0}},
      {-5, 0, {{}, std::nullopt, 0}},
      {479999, 0, {{}, Range{0, 479999}, 0}},
      {480000, 0, {{{0, 480000}}, std::nullopt, 480000}},
      {1000000, 0, {{{0, 480000}, {448000, 928000}}, Range{896000, 1000000}, 928000}},
      {1000000, 480000, {{{448000, 928000}}, Range{896000, 1000000}, 928000}},
      {400000, 500000, {{}, std::nullopt, 400000}},
      {484000, 480000, {{}, Range{448000, 484000}, 480000}},
      {483999, 480000, {{}, std::nullopt, 480000}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(AssistWindows::plan(entry.recorded, entry.incorporated, 480000, 32000, 4000), entry.expected)
        << entry.recorded << " / " << entry.incorporated;
  }
}

TEST(AssistWindowsTest, TrimsTheWordsAWindowRepeats) {
  EXPECT_EQ(normalizedWord("Friday,"), "friday");
  EXPECT_EQ(normalizedWord("Don\u2019t"), "dont");
  EXPECT_EQ(normalizedWord("\u2014"), "");
  EXPECT_EQ(normalizedWord("Ünïcode3"), "ünïcode3");
  EXPECT_EQ(trimOverlap("on friday, then the budget", "so we agreed on Friday.", 60), "then the budget");
  EXPECT_EQ(trimOverlap("nothing  in   common", "so we agreed on Friday.", 60), "nothing  in   common");
  EXPECT_EQ(trimOverlap("a b c", "", 60), "a b c");
  // Only the last 4,000 characters of the previous text count.
  EXPECT_EQ(trimOverlap("start here", "start " + std::string(4000, 'x'), 60), "start here");
}

TEST(AssistWindowsTest, PlacesUtterancesAfterRemovingRepeatedWords) {
  using U = LiveTranscript::Utterance;
  EXPECT_TRUE(placeUtterances({{1, "we agreed"}, {2, " on friday "}}, "we agreed on friday", 30).empty());
  EXPECT_EQ(placeUtterances({{1, "on"}, {2, "friday then we"}, {3, " go "}, {4, "  "}}, "agreed on Friday", 30),
            (std::vector<U>{{32, "then we"}, {33, "go"}}));
  EXPECT_EQ(placeUtterances({{1, "fresh"}}, "old words", 10), (std::vector<U>{{11, "fresh"}}));
}

TEST(AssistWindowsTest, InterleavesByStartAndRendersLabelledLines) {
  std::map<std::string, LiveTranscript::Channel> channels{
      {"you", {0, {{0.0, "Hi."}, {2.0, "Same time."}}, {{1.2, "Can you hear me?"}}, std::nullopt}},
      {"others", {0, {{2.0, "Yes."}, {3.0, ""}}, {}, std::nullopt}},
  };
  const auto items = interleaveChannels({ChunkSource::you, ChunkSource::others}, channels);
  EXPECT_EQ(items, (std::vector<InterleavedLine>{{ChunkSource::you, 0.0, "Hi."},
                                                 {ChunkSource::you, 1.2, "Can you hear me?"},
                                                 {ChunkSource::you, 2.0, "Same time."},
                                                 {ChunkSource::others, 2.0, "Yes."}}));
  EXPECT_EQ(renderTranscript(items, {{ChunkSource::you, "You"}}),
            "You: Hi. Can you hear me? Same time.\nSpeaker: Yes.\n");
  EXPECT_EQ(renderTranscript({}, {}), "");
}

}  // namespace
}  // namespace tessary::live
