#include "Capture/Live/PulseAudioCaptureBackend.h"

#include <cmath>
#include <string>
#include <utility>

#include "Capture/Live/FrameClock.h"
#include "Capture/Live/PulseRecorder.h"
#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"

namespace tessary {

std::uint32_t canonicalFragmentFrames(std::uint32_t tapBufferSize, int deviceRate) {
  const double canonicalRate = AudioFormat::pcm16kMono().sampleRate;
  if (deviceRate <= 0) return std::max<std::uint32_t>(1, tapBufferSize);
  const double frames = std::round(static_cast<double>(tapBufferSize) * canonicalRate / deviceRate);
  return static_cast<std::uint32_t>(std::max(1.0, frames));
}

std::string audioServerUnavailableMessage(const std::string& reason) {
  return "Audio server unavailable (is PulseAudio running?): " + reason;
}

PulseAudioCaptureBackend::PulseAudioCaptureBackend(std::uint32_t tapBufferSize)
    : tapBufferSize_(tapBufferSize) {}

PulseAudioCaptureBackend::~PulseAudioCaptureBackend() {
  stop();
}

void PulseAudioCaptureBackend::start(CaptureSource source, PCMSink sink) {
  if (source != CaptureSource::live) {
    throw TessaryError::unsupported(
        std::string("PulseAudioCaptureBackend captures live microphone only; got ") + caseName(source));
  }
  stop();

  auto recorder = std::make_unique<pulse::PulseRecorder>("Tessary microphone");
  try {
    recorder->connect();
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(audioServerUnavailableMessage(failure.what()));
  }
  std::optional<pulse::SourceDevice> input;
  try {
    input = recorder->defaultInput();
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(audioServerUnavailableMessage(failure.what()));
  }
  if (!input || input->sampleRate <= 0 || input->channels == 0) {
    throw TessaryError::unsupported("No active audio input device");
  }

  auto clock = std::make_shared<FrameClock>();
  try {
    recorder->prepare(
        [clock, sink = std::move(sink)](std::vector<float> samples) {
          if (samples.empty()) return;
          const double timestamp = clock->advance(samples.size());
          sink(PCMChunk{std::move(samples), AudioFormat::pcm16kMono(), timestamp, ChunkSource::mixed});
        },
        [](const std::string& error) { log::line("capture", "microphone stream stopped: " + error); });
  } catch (const pulse::PulseFailure&) {
    throw TessaryError::unsupported("Cannot build 16 kHz mono converter from input format");
  }
  try {
    recorder->start(input->name, canonicalFragmentFrames(tapBufferSize_, input->sampleRate));
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(std::string("Failed to start microphone capture: ") + failure.what());
  }

  std::lock_guard lock(mutex_);
  recorder_ = std::move(recorder);
}

void PulseAudioCaptureBackend::stop() noexcept {
  std::unique_ptr<pulse::PulseRecorder> recorder;
  {
    std::lock_guard lock(mutex_);
    recorder = std::move(recorder_);
  }
  if (recorder) recorder->stop();
}

}  // namespace tessary
