// Speech recognition as the pipelines see it.
#pragma once

#include <optional>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {

class SpeechTranscribing {
 public:
  virtual ~SpeechTranscribing() = default;

  // The segments of the whole buffer in spoken order, times in seconds from the
  // buffer's start, each carrying `documentID`. No language lets the engine
  // choose. Blocks; may throw.
  virtual std::vector<Segment> transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                               const std::optional<Language>& lang) = 0;

  // Returns at once. Consumes the chunks while they arrive and yields each
  // finished turn once it is final; ends after the chunks have ended and the
  // remaining audio is transcribed, or with the transcription's error.
  virtual SegmentStream transcribeStream(ChunkStream chunks, const DocumentID& documentID) = 0;
};

}  // namespace tessary
