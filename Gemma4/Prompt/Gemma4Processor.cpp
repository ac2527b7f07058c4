#include "Gemma4/Prompt/Gemma4Processor.h"

#include <algorithm>

#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/Prompt/TimestampLabel.h"

namespace tessary::gemma4 {
namespace {

std::string repeated(const char* token, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += token;
  return out;
}

}  // namespace

const std::set<std::int32_t>& Gemma4Processor::eosTokenIds() {
  static const std::set<std::int32_t> ids(kGemma4StopTokenIds.begin(), kGemma4StopTokenIds.end());
  return ids;
}

std::string Gemma4Processor::timestampLabel(double seconds) { return minutesSecondsLabel(seconds); }

std::string Gemma4Processor::buildMultimodalPrompt(const std::string& userPrompt,
                                                   const std::optional<std::string>& systemPrompt,
                                                   const PromptMedia& media) {
  std::vector<std::string> blocks;
  // The image block is written even without placeholders; the audio block is not.
  if (media.hasImage) blocks.push_back(std::string(boiToken) + repeated(imageToken, media.numImageTokens) + eoiToken);
  if (media.hasVideo && media.numVideoFrames >= 1) {
    for (int frame = 0; frame < media.numVideoFrames; ++frame) {
      const std::string label =
          media.videoTimestamps ? timestampLabel((*media.videoTimestamps)[static_cast<std::size_t>(frame)]) : "00:00";
      blocks.push_back(label + "\n" + boiToken + repeated(videoToken, media.softTokensPerFrame) + eoiToken);
    }
  }
  if (media.hasAudio && media.numAudioTokens >= 1)
    blocks.push_back(std::string(boaToken) + repeated(audioToken, media.numAudioTokens) + eoaToken);
  blocks.push_back(userPrompt);

  std::string content;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) content += "\n";
    content += blocks[i];
  }

  std::string prompt = "<bos>";
  if (systemPrompt) prompt += "<start_of_turn>system\n" + *systemPrompt + "<end_of_turn>\n";
  prompt += "<start_of_turn>user\n" + content + "<end_of_turn>\n<start_of_turn>model\n";
  return prompt;
}

std::vector<std::int32_t> Gemma4Processor::tokenize(const std::string& prompt, const Tokenizer& tokenizer) {
  const auto ids = tokenizer.encode(prompt, true);
  return std::vector<std::int32_t>(ids.begin(), ids.end());
}

std::pair<int, int> Gemma4Processor::validateTokenCounts(std::span<const std::int32_t> inputIds, int, int) {
  const auto images = std::count(inputIds.begin(), inputIds.end(), imageTokenId);
  const auto audio = std::count(inputIds.begin(), inputIds.end(), audioTokenId);
  return {static_cast<int>(images), static_cast<int>(audio)};
}

}  // namespace tessary::gemma4
