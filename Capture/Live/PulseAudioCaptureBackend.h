// The microphone for dictation: records the default PulseAudio source as
// 16 kHz mono chunks tagged mixed, timestamped by the samples delivered since
// the capture started.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Capture/Live/AudioCaptureBackend.h"

namespace tessary {

namespace pulse {
class PulseRecorder;
}

class PulseAudioCaptureBackend final : public AudioCaptureBackend {
 public:
  // `tapBufferSize`: frames, at the device's own rate, of audio per delivered
  // chunk (the application uses 4096).
  explicit PulseAudioCaptureBackend(std::uint32_t tapBufferSize);
  ~PulseAudioCaptureBackend() override;

  // Live capture only. Stops a previous capture first. Every failure is
  // TessaryError::unsupported.
  void start(CaptureSource source, PCMSink sink) override;
  void stop() noexcept override;

 private:
  std::mutex mutex_;  // guards recorder_
  std::unique_ptr<pulse::PulseRecorder> recorder_;
  const std::uint32_t tapBufferSize_;
};

// Chunk length, in 16 kHz samples, of `tapBufferSize` frames of a device
// running at `deviceRate`: the same stretch of time, at least one sample.
std::uint32_t canonicalFragmentFrames(std::uint32_t tapBufferSize, int deviceRate);

// "Audio server unavailable (is PulseAudio running?): " and the reason.
std::string audioServerUnavailableMessage(const std::string& reason);

}  // namespace tessary
