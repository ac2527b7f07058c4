#include "Capture/Live/MeetingCaptureController.h"

#include <string>
#include <utility>

#include "Capture/Live/PulseAudioCaptureBackend.h"
#include "Capture/Live/PulseRecorder.h"
#include "Capture/Live/TaggedSourceEmitter.h"
#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"

namespace tessary {

// Written from the stream threads, read by whoever shows the meeting.
struct MeetingCaptureController::Health {
  std::mutex mutex;
  MeetingChannelHealth value;

  void channelFailed(ChunkSource channel, const std::string& error) {
    const bool you = channel == ChunkSource::you;
    log::line("capture",
              std::string(you ? "microphone" : "system-audio") + " stream of the meeting stopped: " + error);
    std::lock_guard lock(mutex);
    (you ? value.youFailure : value.othersFailure) = error;
  }
};

MeetingCaptureController::MeetingCaptureController(std::uint32_t tapBufferSize)
    : health_(std::make_shared<Health>()), tapBufferSize_(tapBufferSize) {}

MeetingCaptureController::~MeetingCaptureController() {
  stop();
}

void MeetingCaptureController::start(PCMSink sink) {
  stop();
  auto emitter = std::make_shared<TaggedSourceEmitter>(std::move(sink));
  auto health = std::make_shared<Health>();

  // System audio first: without it there is no meeting to record, and the
  // microphone is not touched.
  auto systemAudio = std::make_unique<pulse::PulseRecorder>("Tessary system audio");
  std::optional<pulse::SourceDevice> monitor;
  try {
    systemAudio->connect();
    monitor = systemAudio->defaultOutputMonitor();
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(audioServerUnavailableMessage(failure.what()));
  }
  if (!monitor) throw TessaryError::unsupported("No monitor source available for system-audio capture");
  try {
    systemAudio->prepare(
        [emitter](std::vector<float> samples) { emitter->emitOthers(std::move(samples)); },
        [health](const std::string& error) { health->channelFailed(ChunkSource::others, error); });
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(std::string("Cannot attach system-audio output: ") + failure.what());
  }

  auto microphone = std::make_unique<pulse::PulseRecorder>("Tessary microphone");
  std::optional<pulse::SourceDevice> input;
  try {
    microphone->connect();
    input = microphone->defaultInput();
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(audioServerUnavailableMessage(failure.what()));
  }
  if (!input || input->sampleRate <= 0 || input->channels == 0) {
    throw TessaryError::unsupported("No active audio input device");
  }
  try {
    microphone->prepare(
        [emitter](std::vector<float> samples) { emitter->emitYou(std::move(samples)); },
        [health](const std::string& error) { health->channelFailed(ChunkSource::you, error); });
  } catch (const pulse::PulseFailure&) {
    throw TessaryError::unsupported("Cannot build 16 kHz mono converter from input format");
  }

  try {
    // Pinned: when the sink goes, the server would otherwise move the stream
    // to the default source, and the microphone would be recorded as others.
    systemAudio->start(monitor->name, canonicalFragmentFrames(tapBufferSize_, monitor->sampleRate),
                       /*pinned=*/true);
  } catch (const pulse::PulseFailure& failure) {
    throw TessaryError::unsupported(std::string("Failed to start system-audio capture: ") + failure.what());
  }
  try {
    microphone->start(input->name, canonicalFragmentFrames(tapBufferSize_, input->sampleRate));
  } catch (const pulse::PulseFailure& failure) {
    systemAudio->stop();
    throw TessaryError::unsupported(std::string("Failed to start microphone capture: ") + failure.what());
  }

  std::lock_guard lock(mutex_);
  microphone_ = std::move(microphone);
  systemAudio_ = std::move(systemAudio);
  health_ = std::move(health);
}

void MeetingCaptureController::stop() noexcept {
  std::unique_ptr<pulse::PulseRecorder> microphone;
  std::unique_ptr<pulse::PulseRecorder> systemAudio;
  {
    std::lock_guard lock(mutex_);
    microphone = std::move(microphone_);
    systemAudio = std::move(systemAudio_);
  }
  if (microphone) microphone->stop();
  if (systemAudio) systemAudio->stop();
}

MeetingChannelHealth MeetingCaptureController::channelHealth() const {
  std::shared_ptr<Health> health;
  {
    std::lock_guard lock(mutex_);
    health = health_;
  }
  std::lock_guard lock(health->mutex);
  return health->value;
}

MeetingCaptureMaker MeetingCaptureFactory::system() {
  return [] { return std::make_shared<MeetingCaptureController>(4096); };
}

}  // namespace tessary
