#include <gtest/gtest.h>

#include "Gemma4/Prompt/Gemma4TokenFilter.h"

namespace tessary::gemma4 {
namespace {

constexpr std::int32_t kStart = 100, kEnd = 101, kThink = 98, kText = 5000;

struct Step {
  std::int32_t id;
  std::string text;
  std::string shown;
};

void run(Gemma4TokenFilter& filter, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(filter.process(steps[i].id, steps[i].text), steps[i].shown) << "step " << i;
}

TEST(Gemma4TokenFilter, EnabledPassesEverythingAndRecordsNothing) {
  Gemma4TokenFilter filter(Gemma4ThinkingMode::enabled);
  run(filter, {{kStart, "x", "x"}, {kThink, "y", "y"}});
  EXPECT_EQ(filter.thinkingTokenCount(), 0u);
  EXPECT_EQ(filter.responseTokenCount(), 0u);
  EXPECT_EQ(filter.structuredResponse(), (Gemma4StructuredResponse{std::nullopt, ""}));
}

TEST(Gemma4TokenFilter, SortsThinkingFromResponse) {
  for (auto mode : {Gemma4ThinkingMode::disabled, Gemma4ThinkingMode::structured}) {
    Gemma4TokenFilter filter(mode);
    run(filter, {{kText, "Pre ", "Pre "},
                 {kStart, "", ""},
                 {kText, "tho", ""},
                 {kText, "ught", ""},
                 {kText, "T", ""},
                 {kThink, "z", ""},
                 {kEnd, "", ""},
                 {kText, "A", "A"}});
    EXPECT_EQ(filter.structuredResponse(), (Gemma4StructuredResponse{"T", "Pre A"}));
  }
}

TEST(Gemma4TokenFilter, ResponseChannelNameIsDropped) {
  Gemma4TokenFilter filter(Gemma4ThinkingMode::disabled);
  run(filter, {{kStart, "", ""}, {kText, "response", ""}, {kText, "B", "B"}});
  EXPECT_EQ(filter.structuredResponse(), (Gemma4StructuredResponse{std::nullopt, "B"}));
}

TEST(Gemma4TokenFilter, PendingTextFlushesAtTwentyOneCharacters) {
  // Twenty characters, each "é" counting once although it takes two bytes.
  const std::string twenty = "éééééééééééééééééééé";
  for (auto mode : {Gemma4ThinkingMode::disabled, Gemma4ThinkingMode::structured}) {
    Gemma4TokenFilter filter(mode);
    run(filter, {{kStart, "", ""}, {kText, twenty, ""}});
    const std::string shown = filter.process(kText, "x");
    EXPECT_EQ(shown, mode == Gemma4ThinkingMode::disabled ? twenty + "x" : "");
    EXPECT_EQ(filter.responseTokenCount(), 1u);
    EXPECT_EQ(filter.structuredResponse().response, twenty + "x");
  }
}

TEST(Gemma4TokenFilter, EndOfSequenceIds) {
  for (std::int32_t id : {1, 50, 106}) EXPECT_TRUE(Gemma4TokenFilter::isEOS(id)) << id;
  for (std::int32_t id : {0, 98, 100, 101}) EXPECT_FALSE(Gemma4TokenFilter::isEOS(id)) << id;
}

}  // namespace
}  // namespace tessary::gemma4
