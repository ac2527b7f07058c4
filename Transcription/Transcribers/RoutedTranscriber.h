// The transcriber the application holds: it owns no model and hands each
// call to the unified or the Nemotron engine by language. As a plain
// `Transcriber` it always streams through the unified model with detection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Transcription/Transcribers/NemotronTranscriber.h"
#include "Transcription/Transcribers/Transcriber.h"
#include "Transcription/Transcribers/UnifiedTranscriber.h"

namespace tessary {

class RoutedTranscriber final : public Transcriber {
 public:
  explicit RoutedTranscriber(std::int64_t chunkMs,
                             std::shared_ptr<UnifiedModel> unifiedModel = UnifiedModel::shared(),
                             std::shared_ptr<NemotronModel> nemotronModel = NemotronModel::shared());

  std::int64_t chunkMs() const { return chunkMs_; }
  const NemotronTranscriber& nemotron() const { return nemotron_; }

  // Loads what the code would use; never throws.
  bool prewarm(std::string_view languageCode);

  // The stream of the engine the code routes to.
  PartialSegmentStream transcribeStream(ChunkStream chunks, std::string_view languageCode);
  // The same with the code "auto".
  PartialSegmentStream transcribeStream(ChunkStream chunks) override;
  // The batch of the engine the hint routes to.
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<LanguageHint>& lang) override;

  // The unified transcriber the code routes to; none for the Nemotron engine.
  std::optional<UnifiedTranscriber> unified(std::string_view languageCode) const;

 private:
  std::int64_t chunkMs_;
  NemotronTranscriber nemotron_;
  std::shared_ptr<UnifiedModel> unifiedModel_;
};

}  // namespace tessary
