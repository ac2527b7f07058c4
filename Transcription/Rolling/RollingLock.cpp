#include "Transcription/Rolling/RollingLock.h"

#include <algorithm>
#include <cstddef>

#include "Transcription/Rolling/RollingSentences.h"

namespace tessary {

std::optional<double> RollingLock::step(std::optional<double> pause, std::optional<double> sentenceEnd) {
  std::optional<double> boundary;
  for (auto candidate : {pause, sentenceEnd}) {
    if (candidate && *candidate > lastBoundary_)
      boundary = std::max(boundary.value_or(*candidate), *candidate);
  }
  if (boundary) lastBoundary_ = *boundary;
  return boundary;
}

bool RollingLock::isAfterLocked(const RollingWord& word) const {
  return frozenUntil_ < word.mid() && frozenLastStart_ < word.start;
}

std::vector<RollingWord> RollingLock::apply(const std::vector<RollingWord>& offline, double boundary,
                                            const std::vector<RollingWord>& live) {
  std::vector<RollingWord> merged;
  for (const auto& word : offline) {
    if (isAfterLocked(word) && word.mid() <= boundary) merged.push_back(word);
  }
  for (const auto& word : live) {
    if (word.mid() > boundary) merged.push_back(word);
  }

  const auto sentences = RollingSentences::split(merged);
  const std::size_t open = static_cast<std::size_t>(std::max(0, openSentences_));
  if (sentences.size() <= open) return {};

  std::vector<RollingWord> locked;
  for (std::size_t i = 0; i < sentences.size() - open; ++i) {
    const auto& sentence = sentences[i];
    const bool allReheard =
        std::all_of(sentence.begin(), sentence.end(), [](const auto& w) { return w.offline; });
    if (!allReheard) break;
    locked.insert(locked.end(), sentence.begin(), sentence.end());
  }
  if (!locked.empty()) {
    frozenUntil_ = locked.back().end;
    frozenLastStart_ = locked.back().start;
  }
  return locked;
}

std::vector<RollingWord> RollingLock::tail(const std::vector<RollingWord>& words) const {
  std::vector<RollingWord> out;
  for (const auto& word : words) {
    if (isAfterLocked(word)) out.push_back(word);
  }
  return out;
}

std::optional<double> RollingLock::sentenceBoundary(const std::vector<RollingWord>& live) {
  if (live.size() < 2) return std::nullopt;
  for (std::size_t i = live.size() - 1; i-- > 0;) {
    if (RollingSentences::endsSentence(live[i].text)) return live[i].end;
  }
  return std::nullopt;
}

}  // namespace tessary
