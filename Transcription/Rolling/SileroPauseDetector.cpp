#include "Transcription/Rolling/SileroPauseDetector.h"

#include <algorithm>
#include <cmath>

namespace tessary {
namespace {

constexpr double kSampleRate = 16000;

// Enough loud audio to always count as speech: long enough to be reported,
// loud enough to be voiced at any threshold.
std::vector<float> loudProbe(const speechkit::PauseSettings& settings) {
  const auto length = static_cast<std::size_t>(std::ceil((settings.minSpeechDuration + 0.25) * kSampleRate));
  return std::vector<float>(std::max<std::size_t>(length, 1), std::max(1.0f, 2 * settings.rmsThreshold));
}

double roundedToTenths(double seconds) {
  return std::round(seconds * 10) / 10;
}

}  // namespace

SileroPauseDetector::SileroPauseDetector(const speechkit::PauseSettings& settings)
    : vad_(settings.makeVAD()), probe_(loudProbe(settings)) {}

std::shared_ptr<SileroPauseDetector> SileroPauseDetector::start(speechkit::PauseSettings settings) {
  return std::shared_ptr<SileroPauseDetector>(new SileroPauseDetector(settings));
}

std::size_t SileroPauseDetector::pendingSampleCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::vector<double> SileroPauseDetector::pauses(std::span<const float> samples) {
  std::lock_guard lock(mutex_);
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  std::vector<double> times;
  std::size_t offset = 0;
  for (; pending_.size() - offset >= kWindowSamples; offset += kWindowSamples) {
    for (double end : processWindow({pending_.data() + offset, kWindowSamples})) times.push_back(end);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
  return times;
}

// The detector runs over whole chunks, so its state after this window is
// replayed from the windows since it was last out of speech. Loud audio
// appended after them shows that state: an utterance still open runs on into
// it, while out of speech a new utterance starts exactly where it begins;
// every utterance before the probe's has closed.
std::vector<double> SileroPauseDetector::processWindow(std::span<const float> window) {
  const double windowStart = static_cast<double>(processed_) / kSampleRate;
  sinceIdle_.push_back(
      PCMChunk{{window.begin(), window.end()}, AudioFormat::pcm16kMono(), windowStart, ChunkSource::mixed});
  processed_ += window.size();
  const double windowEnd = static_cast<double>(processed_) / kSampleRate;

  sinceIdle_.push_back(PCMChunk{probe_, AudioFormat::pcm16kMono(), windowEnd, ChunkSource::mixed});
  const std::vector<UtteranceBoundary> utterances = vad_.boundaries(sinceIdle_);
  sinceIdle_.pop_back();

  const bool probeHeard = !utterances.empty() && utterances.back().end > windowEnd;
  const std::size_t closed = probeHeard ? utterances.size() - 1 : utterances.size();
  std::vector<double> ends;
  for (std::size_t i = endsReportedSinceIdle_; i < closed; ++i)
    ends.push_back(roundedToTenths(utterances[i].end));
  endsReportedSinceIdle_ = std::max(endsReportedSinceIdle_, closed);

  if (probeHeard && utterances.back().start == windowEnd) {
    sinceIdle_.clear();
    endsReportedSinceIdle_ = 0;
  }
  return ends;
}

}  // namespace tessary
