#include "App/Transcripts/SegmentAudioPlayer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/Wav/WavFile.h"
#include "Core/Files/PathSafety.h"

namespace tessary::transcripts {
namespace {

// Small server-side buffer, so a stop is heard within a tenth of a second.
constexpr double kBufferSeconds = 0.1;
constexpr std::size_t kChunkFrames = 1024;

std::vector<float> monoSamples(const capture::WavContents& wav) {
  if (wav.channels == 1) return wav.samples;
  std::vector<float> mono(wav.frameCount());
  const auto channels = static_cast<std::size_t>(wav.channels);
  for (std::size_t frame = 0; frame < mono.size(); ++frame) {
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += wav.samples[frame * channels + c];
    mono[frame] = sum / static_cast<float>(channels);
  }
  return mono;
}

// A time in seconds as a frame index within [0, frames].
std::size_t frameAt(double seconds, std::int64_t rate, std::size_t frames) {
  if (!std::isfinite(seconds) || seconds <= 0) return seconds == INFINITY ? frames : 0;
  const double frame = seconds * static_cast<double>(rate);
  return frame >= static_cast<double>(frames) ? frames : static_cast<std::size_t>(frame);
}

pa_simple* openStream(std::int64_t rate) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = static_cast<std::uint32_t>(rate);
  spec.channels = 1;
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(static_cast<double>(rate) * kBufferSeconds) * sizeof(float);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  return pa_simple_new(nullptr, "Tessary", PA_STREAM_PLAYBACK, nullptr, "Transcript line", &spec, nullptr,
                       &attributes, &error);
}

}  // namespace

struct SegmentAudioPlayer::Playback {
  std::string lineID;
  std::vector<float> samples;
  std::size_t from = 0;
  std::size_t to = 0;
  pa_simple* stream = nullptr;
  std::atomic<bool> cancelled{false};
};

std::filesystem::path savedRecordingPath(const DocumentID& document) {
  return shell::appSupportDirectory() / "audio" / (files::checkedPathComponent(document.rawValue()) + ".wav");
}

SegmentAudioPlayer::~SegmentAudioPlayer() { stop(); }

bool SegmentAudioPlayer::toggle(const std::string& lineID, const DocumentID& documentID,
                                std::optional<double> start, std::optional<double> end) {
  bool samePlaying = false;
  {
    std::lock_guard lock(mutex_);
    samePlaying = playingLineID_ == lineID;
  }
  stop();
  if (samePlaying) return false;

  auto playback = std::make_shared<Playback>();
  playback->lineID = lineID;
  std::int64_t rate = 0;
  try {
    const auto path = savedRecordingPath(documentID);
    if (!std::filesystem::is_regular_file(path)) return false;
    const auto wav = capture::readWavFile(path);
    if (wav.channels < 1 || wav.sampleRate <= 0 || wav.sampleRate > 384'000) return false;
    rate = wav.sampleRate;
    playback->samples = monoSamples(wav);
  } catch (...) {
    return false;
  }
  const auto frames = playback->samples.size();
  playback->from = frameAt(start.value_or(0), rate, frames);
  playback->to = std::max(playback->from, end ? frameAt(*end, rate, frames) : frames);
  playback->stream = openStream(rate);
  if (!playback->stream) return false;

  std::lock_guard lock(mutex_);
  playingLineID_ = lineID;
  current_ = playback;
  worker_ = std::thread([this, playback] { play(playback); });
  return true;
}

void SegmentAudioPlayer::play(std::shared_ptr<Playback> playback) {
  int error = 0;
  bool failed = false;
  for (std::size_t at = playback->from; at < playback->to && !playback->cancelled; at += kChunkFrames) {
    const auto count = std::min(kChunkFrames, playback->to - at);
    if (pa_simple_write(playback->stream, playback->samples.data() + at, count * sizeof(float), &error) < 0) {
      failed = true;
      break;
    }
  }
  if (playback->cancelled || failed) {
    pa_simple_flush(playback->stream, &error);
  } else {
    pa_simple_drain(playback->stream, &error);
  }
  pa_simple_free(playback->stream);
  playback->stream = nullptr;
  finished(*playback);
}

void SegmentAudioPlayer::finished(const Playback& playback) {
  std::lock_guard lock(mutex_);
  if (current_.get() == &playback) {
    playingLineID_.reset();
    current_.reset();
  }
}

std::optional<std::string> SegmentAudioPlayer::playingLineID() const {
  std::lock_guard lock(mutex_);
  return playingLineID_;
}

void SegmentAudioPlayer::stop() {
  std::shared_ptr<Playback> playback;
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    playback = std::move(current_);
    current_.reset();
    playingLineID_.reset();
    worker = std::move(worker_);
  }
  if (playback) playback->cancelled = true;
  if (worker.joinable()) worker.join();
}

}  // namespace tessary::transcripts
