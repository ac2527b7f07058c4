// Live capture of the microphone or of a meeting.
#pragma once

#include "Core/Domain/PCM.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {

class AudioCapturing {
 public:
  virtual ~AudioCapturing() = default;

  // Records one utterance and returns it whole. Blocks; may throw.
  virtual PCMBuffer captureUtterance() = 0;

  // Starts capture and returns the chunks as they arrive. A capture that cannot
  // start throws here; the sequence itself never fails and ends after `stop()`,
  // once the chunks already captured are handed out.
  virtual ChunkStream stream() = 0;

  // Ends capture. Never throws.
  virtual void stop() noexcept = 0;
};

}  // namespace tessary
