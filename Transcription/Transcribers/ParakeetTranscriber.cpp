#include "Transcription/Transcribers/ParakeetTranscriber.h"

#include "Core/Base/TessaryError.h"
#include "Transcription/Transcribers/TranscriptionStream.h"

namespace tessary {

std::vector<Segment> ParakeetTranscriber::transcribeBatch(const PCMBuffer&, const DocumentID&,
                                                          const std::optional<LanguageHint>&) {
  throw TessaryError::unsupported(
      "Parakeet (English-optimized) transcription is not bundled in this build \u2014 deferred. Use the "
      "on-device Speech path.");
}

PartialSegmentStream ParakeetTranscriber::transcribeStream(ChunkStream) {
  return failedTranscriptionStream(std::make_exception_ptr(TessaryError::unsupported(
      "Parakeet streaming is not bundled in this build \u2014 use on-device Speech.")));
}

}  // namespace tessary
