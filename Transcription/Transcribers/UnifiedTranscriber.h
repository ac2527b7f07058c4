// The engine of the unified multilingual speech model: the languages of
// `UnifiedLanguage`, and detection with `auto_`. Streams and batches hold a
// capture-phase lease for their whole run.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Transcription/Transcribers/Transcriber.h"
#include "Transcription/Transcribers/UnifiedModel.h"

namespace tessary {

class UnifiedTranscriber final : public Transcriber {
 public:
  explicit UnifiedTranscriber(UnifiedLanguage language,
                              std::shared_ptr<UnifiedModel> model = UnifiedModel::shared());

  UnifiedLanguage language() const { return language_; }

  // Loads both recognisers of the language when the files are in place;
  // never downloads, never throws.
  bool prewarm();

  // The hint's unified language decides (no hint: detection); a hint routed
  // to the Nemotron engine keeps this transcriber's language.
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<LanguageHint>& lang) override;

  // Partial texts (trimmed, each new one once), then the final text. Missing
  // model files finish the stream with UnifiedSpeechUnavailable; other
  // failures with "Unified streaming failed: " and the reason.
  PartialSegmentStream transcribeStream(ChunkStream chunks) override;

  // The words of `samples` from the offline recogniser, times from the first
  // sample; no lease, no length check, language tags kept.
  std::vector<TimedWord> rehear(std::span<const float> samples);

 private:
  UnifiedLanguage language_;
  std::shared_ptr<UnifiedModel> model_;
};

}  // namespace tessary
