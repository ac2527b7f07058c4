#include <gtest/gtest.h>

#include "Inference/Engine/GemmaChatFormat.h"
#include "Inference/GemmaEngine/GemmaEngineSettings.h"
#include "Inference/GemmaEngine/PromptPrefix.h"

namespace tessary::inference {
namespace {

TEST(ContextSizes, AWholeNumberOfAtLeast2048ReplacesBothSizes) {
  struct Case {
    std::optional<std::string_view> value;
    std::int64_t full;
    std::int64_t dictation;
  } cases[] = {
      {std::nullopt, 16384, 4096}, {"8192", 8192, 8192},  {"+8192", 8192, 8192},
      {"2048", 2048, 2048},        {"2047", 16384, 4096}, {"-4096", 16384, 4096},
      {"", 16384, 4096},           {"abc", 16384, 4096},  {"8192k", 16384, 4096},
      {" 8192", 16384, 4096},      {"+", 16384, 4096},    {"99999999999999999999", 16384, 4096},
  };
  for (const auto& c : cases) {
    auto sizes = ContextSizes::forOverride(c.value);
    EXPECT_EQ(sizes.full, c.full) << c.value.value_or("(absent)");
    EXPECT_EQ(sizes.dictation, c.dictation) << c.value.value_or("(absent)");
  }
}

TEST(EngineSwitches, AreOnOnlyForExactlyOne) {
  EXPECT_TRUE(isSwitchOn("1"));
  for (auto value : {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
                     std::optional<std::string_view>{"true"}, std::optional<std::string_view>{"01"},
                     std::optional<std::string_view>{"1 "}}) {
    EXPECT_FALSE(isSwitchOn(value)) << value.value_or("(absent)");
  }
}

TEST(PromptPrefix, KeysSeparateSamplingAndUseShortestTemperatureText) {
  namespace pp = prompt_prefix;
  EXPECT_EQ(pp::key(pp::samplingFor(0.3), "S"), "0.3|64|S");
  EXPECT_EQ(pp::key(pp::samplingFor(0.7), "S"), "0.7|64|S");
  EXPECT_EQ(pp::key(pp::samplingFor(1.0), "S"), "1.0|64|S");
  // Zero and below sample greedily and share the greedy key.
  EXPECT_EQ(pp::key(pp::samplingFor(0), "S"), "0.0|1|S");
  EXPECT_EQ(pp::key(pp::samplingFor(-1), "S"), "0.0|1|S");
  EXPECT_EQ(pp::samplingFor(-1), litert::LiteRTSampling::greedy());
  EXPECT_EQ(pp::samplingFor(0.3), (litert::LiteRTSampling{0.3, 64, 1.0, 0}));
}

TEST(PromptPrefix, TheLeadIsTheFirstLineWithItsLineFeed) {
  namespace pp = prompt_prefix;
  EXPECT_EQ(pp::lead("hello\nworld\nmore"), "hello\n");
  EXPECT_EQ(pp::lead("no newline"), "");
  EXPECT_EQ(pp::lead("\nrest"), "\n");
  EXPECT_TRUE(pp::isCacheableLead(std::string(63, 'a') + "\n"));
  EXPECT_FALSE(pp::isCacheableLead(std::string(64, 'a') + "\n"));
  EXPECT_FALSE(pp::isCacheableLead(""));
  // Characters, not bytes: 63 accented letters are 63 characters.
  std::string accented;
  for (int i = 0; i < 63; ++i) accented += "e\u0301";
  EXPECT_TRUE(pp::isCacheableLead(accented + "\n"));
  EXPECT_EQ(pp::withoutLastCharacter("ab\r\n"), "ab");
  EXPECT_EQ(pp::lastCharacter("ab\r\n"), "\r\n");
  EXPECT_EQ(pp::head("S") + "x<turn|>\n<|turn>model\n", GemmaChatFormat::render("S", "x"));
}

}  // namespace
}  // namespace tessary::inference
