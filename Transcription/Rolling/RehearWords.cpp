#include "Transcription/Rolling/RehearWords.h"

namespace tessary {

std::vector<RollingWord> offlineRollingWords(const std::vector<TimedWord>& words, double startingAt) {
  std::vector<RollingWord> out;
  out.reserve(words.size());
  for (const auto& word : words)
    out.push_back({word.text, word.start + startingAt, word.end + startingAt, true});
  return out;
}

std::vector<RollingWord> rehearWords(UnifiedTranscriber& transcriber, std::span<const float> samples,
                                     double startingAt) {
  return offlineRollingWords(transcriber.rehear(samples), startingAt);
}

}  // namespace tessary
