// A speech engine of the transcription module behind the pipeline's
// transcription port. Streams hand on only the final texts, one segment each.
#pragma once

#include <memory>

#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

class LiveTranscriber final : public SpeechTranscribing {
 public:
  explicit LiveTranscriber(std::shared_ptr<Transcriber> engine) : engine_(std::move(engine)) {}

  const std::shared_ptr<Transcriber>& engine() const { return engine_; }

  std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                       const std::optional<Language>& lang) override;
  SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) override;

 private:
  std::shared_ptr<Transcriber> engine_;
};

}  // namespace tessary
