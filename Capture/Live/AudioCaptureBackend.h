// A source of microphone chunks for dictation, and the placeholder that
// stands in for one where no audio input is bound.
#pragma once

#include <functional>

#include "Core/Domain/Document.h"
#include "Core/Domain/PCM.h"

namespace tessary {

// Receives the chunks of a capture; called from the capture's own threads.
using PCMSink = std::function<void(PCMChunk)>;

// Implementations are safe to use from several threads.
class AudioCaptureBackend {
 public:
  virtual ~AudioCaptureBackend() = default;

  // Begins delivering chunks to `sink` and returns once capture runs; chunks
  // keep arriving afterwards. Throws when capture cannot start.
  virtual void start(CaptureSource source, PCMSink sink) = 0;

  // Ends delivery; does nothing when nothing runs. Never throws.
  virtual void stop() noexcept = 0;
};

class StubAudioCaptureBackend final : public AudioCaptureBackend {
 public:
  void start(CaptureSource source, PCMSink sink) override;
  void stop() noexcept override {}
};

// "live" or "importFile": how messages name a capture source.
const char* caseName(CaptureSource source);

}  // namespace tessary
