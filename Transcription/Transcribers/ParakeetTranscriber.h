// Stands for the English-optimised Parakeet engine, which this build does not
// contain: both paths fail at once with a sentence naming the engine to use.
#pragma once

#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

class ParakeetTranscriber final : public Transcriber {
 public:
  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<LanguageHint>& lang) override;
  // Finishes at once with its error; the input is never read.
  PartialSegmentStream transcribeStream(ChunkStream chunks) override;
};

}  // namespace tessary
