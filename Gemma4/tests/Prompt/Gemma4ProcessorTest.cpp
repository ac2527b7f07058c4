#include <gtest/gtest.h>

#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Prompt/Gemma4Processor.h"

namespace tessary::gemma4 {
namespace {

using Media = Gemma4Processor::PromptMedia;

TEST(Gemma4Processor, PromptTable) {
  struct Case {
    const char* name;
    std::optional<std::string> system;
    Media media;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"plain", std::nullopt, {}, "<bos><start_of_turn>user\nQ<end_of_turn>\n<start_of_turn>model\n"},
      {"empty system", std::string(), {},
       "<bos><start_of_turn>system\n<end_of_turn>\n<start_of_turn>user\nQ<end_of_turn>\n<start_of_turn>model\n"},
      {"system and image", std::string("S"), Media{.hasImage = true, .numImageTokens = 2},
       "<bos><start_of_turn>system\nS<end_of_turn>\n<start_of_turn>user\n<|image><|image|><|image|><image|>\nQ"
       "<end_of_turn>\n<start_of_turn>model\n"},
      {"image with no tokens, audio with none", std::nullopt,
       Media{.hasImage = true, .numImageTokens = 0, .hasAudio = true, .numAudioTokens = 0},
       "<bos><start_of_turn>user\n<|image><image|>\nQ<end_of_turn>\n<start_of_turn>model\n"},
      {"video without timestamps", std::nullopt,
       Media{.hasVideo = true, .numVideoFrames = 3, .softTokensPerFrame = 2},
       "<bos><start_of_turn>user\n00:00\n<|image><|video|><|video|><image|>\n00:00\n<|image><|video|><|video|>"
       "<image|>\n00:00\n<|image><|video|><|video|><image|>\nQ<end_of_turn>\n<start_of_turn>model\n"},
      {"all media in order", std::nullopt,
       Media{.hasImage = true, .numImageTokens = 1, .hasAudio = true, .numAudioTokens = 1, .hasVideo = true,
             .numVideoFrames = 1, .softTokensPerFrame = 1, .videoTimestamps = std::vector<double>{75.9}},
       "<bos><start_of_turn>user\n<|image><|image|><image|>\n01:15\n<|image><|video|><image|>\n<|audio><|audio|>"
       "<audio|>\nQ<end_of_turn>\n<start_of_turn>model\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Gemma4Processor::buildMultimodalPrompt("Q", c.system, c.media), c.expected)
      << c.name;
}

TEST(Gemma4Processor, TimestampLabels) {
  const std::vector<std::pair<double, std::string>> cases{
      {0, "00:00"}, {59.99, "00:59"}, {60.0, "01:00"}, {75.9, "01:15"}, {3605, "60:05"}};
  for (const auto& [seconds, label] : cases) EXPECT_EQ(Gemma4Processor::timestampLabel(seconds), label) << seconds;
}

TEST(Gemma4Processor, CountsImageAndAudioPlaceholdersOnly) {
  const std::vector<std::int32_t> ids{2, 258880, 258880, 258881, 258884, 258880, 258881, 258880, 7};
  EXPECT_EQ(Gemma4Processor::validateTokenCounts(ids, 99, 99), std::make_pair(4, 2));
  EXPECT_EQ(Gemma4Processor::eosTokenIds(), (std::set<std::int32_t>{1, 50, 106}));
}

class CharacterTokenizer final : public Tokenizer {
 public:
  std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const override {
    std::vector<std::int64_t> ids;
    if (addSpecialTokens) ids.push_back(2);
    for (unsigned char c : text) ids.push_back(c);
    return ids;
  }
  std::string decode(const std::vector<std::int64_t>&, bool) const override { return {}; }
  std::optional<std::int64_t> tokenToId(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> idToToken(std::int64_t) const override { return std::nullopt; }
  std::optional<std::int64_t> bosTokenId() const override { return 2; }
  std::optional<std::int64_t> eosTokenId() const override { return 1; }
  std::optional<std::int64_t> unknownTokenId() const override { return std::nullopt; }
  std::int64_t vocabularySize() const override { return 256; }
};

TEST(Gemma4Processor, TokenizeAddsTheTokenizersSpecialTokens) {
  CharacterTokenizer tokenizer;
  EXPECT_EQ(Gemma4Processor::tokenize("ab", tokenizer), (std::vector<std::int32_t>{2, 'a', 'b'}));
}

}  // namespace
}  // namespace tessary::gemma4
