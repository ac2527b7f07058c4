// The text side of Gemma 4 multimodal input: the special tokens and their
// ids, the single-turn prompt with runs of media placeholders, and the count
// of placeholders in an encoded prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tessary::gemma4 {

class Tokenizer;

// The media a prompt carries placeholders for.
struct Gemma4PromptMedia {
  bool hasImage = false;
  int numImageTokens = 0;
  bool hasAudio = false;
  int numAudioTokens = 0;
  bool hasVideo = false;
  int numVideoFrames = 0;
  int softTokensPerFrame = 0;
  std::optional<std::vector<double>> videoTimestamps{};
};

struct Gemma4Processor {
  Gemma4Processor() = delete;

  static constexpr const char* boiToken = "<|image>";
  static constexpr const char* eoiToken = "<image|>";
  static constexpr const char* imageToken = "<|image|>";
  static constexpr const char* boaToken = "<|audio>";
  static constexpr const char* eoaToken = "<audio|>";
  static constexpr const char* audioToken = "<|audio|>";
  static constexpr const char* videoToken = "<|video|>";

  static constexpr std::int32_t imageTokenId = 258880;
  static constexpr std::int32_t audioTokenId = 258881;
  static constexpr std::int32_t eoiTokenId = 258882;
  static constexpr std::int32_t eoaTokenId = 258883;
  static constexpr std::int32_t videoTokenId = 258884;
  static constexpr std::int32_t boiTokenId = 255999;
  static constexpr std::int32_t boaTokenId = 256000;
  static constexpr std::int32_t thinkTokenId = 98;
  static constexpr std::int32_t channelStartTokenId = 100;
  static constexpr std::int32_t channelEndTokenId = 101;

  // {1, 50, 106}: the runtime's stop ids.
  static const std::set<std::int32_t>& eosTokenIds();

  using PromptMedia = Gemma4PromptMedia;


  static std::string buildMultimodalPrompt(const std::string& userPrompt,
                                           const std::optional<std::string>& systemPrompt,
                                           const PromptMedia& media = {});

  // The prompt encoded with special tokens, as 32-bit ids.
  static std::vector<std::int32_t> tokenize(const std::string& prompt, const Tokenizer& tokenizer);

  // (image placeholders, audio placeholders); the expected counts are the
  // caller's to compare.
  static std::pair<int, int> validateTokenCounts(std::span<const std::int32_t> inputIds, int expectedImageTokens,
                                                 int expectedAudioTokens);

  // "%02d:%02d" of the whole seconds, truncated toward zero.
  static std::string timestampLabel(double seconds);
};

}  // namespace tessary::gemma4
