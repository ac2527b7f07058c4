#include "Transcription/Transcribers/Transcriber.h"

#include "Core/Base/TessaryError.h"

namespace tessary {

void refuseShortBuffer(const PCMBuffer& buffer) {
  if (buffer.samples.size() < kMinimumBatchSamples) {
    throw TessaryError::invalidInput("No audio to transcribe (buffer too short)");
  }
}

}  // namespace tessary
