#include "Transcription/Rolling/UnifiedLiveRecognizer.h"

#include <utility>

#include "Core/Text/Text.h"

namespace tessary {

std::shared_ptr<UnifiedLiveRecognizer> UnifiedLiveRecognizer::start(
    UnifiedLanguage language, const std::shared_ptr<UnifiedModel>& model) {
  return startOn(model->liveRecognizer(language));
}

std::shared_ptr<UnifiedLiveRecognizer> UnifiedLiveRecognizer::startOn(
    std::shared_ptr<speechkit::StreamingRecognizer> manager) {
  speechkit::ExclusiveUse use = manager->useGate()->acquire();
  manager->reset();
  return std::shared_ptr<UnifiedLiveRecognizer>(
      new UnifiedLiveRecognizer(std::move(manager), std::move(use)));
}

std::vector<RollingWord> UnifiedLiveRecognizer::wordsFromTokens(
    const std::vector<speechkit::TokenTiming>& tokens) {
  std::vector<RollingWord> words;
  for (const auto& word : speechkit::wordTimings(tokens)) {
    std::string text = text::trimmingWhitespace(word.word);
    if (!text.empty()) words.push_back(RollingWord{std::move(text), word.start, word.end, false});
  }
  return words;
}

std::vector<RollingWord> UnifiedLiveRecognizer::append(std::span<const float> samples) {
  std::lock_guard lock(mutex_);
  if (auto buffer = monoPCMBuffer(samples)) {
    manager_->append(*buffer);
    manager_->processBufferedAudio();
    auto fresh = manager_->takeTokenTimings();
    tokens_.insert(tokens_.end(), fresh.begin(), fresh.end());
  }
  return wordsFromTokens(tokens_);
}

std::vector<RollingWord> UnifiedLiveRecognizer::finish() {
  std::lock_guard lock(mutex_);
  // The claim ends with the stream, whether or not finishing works: the next
  // user resets the recogniser anyway.
  struct ReleaseOnExit {
    speechkit::ExclusiveUse& use;
    ~ReleaseOnExit() { use.release(); }
  } releaseOnExit{use_};
  manager_->finish();
  auto remaining = manager_->takeTokenTimings();
  tokens_.insert(tokens_.end(), remaining.begin(), remaining.end());
  auto words = wordsFromTokens(tokens_);
  manager_->reset();
  return words;
}

}  // namespace tessary
