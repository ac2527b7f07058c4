// Rolling dictation's live recogniser: the unified model's streaming
// recogniser for the dictation language, fed chunk by chunk. The recogniser is
// the one the model keeps for that language; this object claims it from start
// to finish so no other stream's audio mixes in, and resets it at both ends.
//
// A serialised service object: one call at a time.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Transcription/Rolling/RollingLiveRecognizer.h"
#include "Transcription/Toolkit/ExclusiveUse.h"
#include "Transcription/Toolkit/RecognizerTypes.h"
#include "Transcription/Toolkit/Recognizers.h"
#include "Transcription/Transcribers/TranscriberValues.h"
#include "Transcription/Transcribers/UnifiedModel.h"

namespace tessary {

class UnifiedLiveRecognizer final : public RollingLiveRecognizer {
 public:
  // Loads the language's streaming recogniser on first use, claims it and
  // resets it. Throws when it cannot be loaded or reset.
  static std::shared_ptr<UnifiedLiveRecognizer> start(
      UnifiedLanguage language, const std::shared_ptr<UnifiedModel>& model = UnifiedModel::shared());
  // The same over a given streaming recogniser: waits for it to be free,
  // claims it and resets it.
  static std::shared_ptr<UnifiedLiveRecognizer> startOn(
      std::shared_ptr<speechkit::StreamingRecognizer> manager);

  // Feeds the samples and returns the words of every token so far; no
  // samples feed nothing. A failure adds no tokens.
  std::vector<RollingWord> append(std::span<const float> samples) override;

  // Finishes the stream, returns the final words and resets the recogniser
  // for its next user.
  std::vector<RollingWord> finish() override;

  // The words of the tokens: each token run grouped into a word, spaces and
  // tabs trimmed, empty words dropped; `offline` false.
  static std::vector<RollingWord> wordsFromTokens(const std::vector<speechkit::TokenTiming>& tokens);

 private:
  UnifiedLiveRecognizer(std::shared_ptr<speechkit::StreamingRecognizer> manager, speechkit::ExclusiveUse use)
      : manager_(std::move(manager)), use_(std::move(use)) {}

  std::mutex mutex_;
  std::shared_ptr<speechkit::StreamingRecognizer> manager_;
  speechkit::ExclusiveUse use_;
  std::vector<speechkit::TokenTiming> tokens_;
};

}  // namespace tessary
