// Rolling dictation's pause detector: where speech ended, found by the capture
// module's energy voice-activity detector with the same settings the speech
// toolkit cuts its utterances with. Audio is taken in fixed windows of 4096
// samples (256 ms); a remainder waits for the next call, so a pause is
// reported once the window in which the detector decides it is complete.
//
// A serialised service object: one call at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Capture/Live/VAD.h"
#include "Core/Domain/PCM.h"
#include "Transcription/Rolling/RollingPauseDetector.h"
#include "Transcription/Toolkit/PauseFinding.h"

namespace tessary {

class SileroPauseDetector final : public RollingPauseDetector {
 public:
  static constexpr std::size_t kWindowSamples = 4096;

  static std::shared_ptr<SileroPauseDetector> start(speechkit::PauseSettings settings = {});

  // The ends of speech decided in the windows these samples complete, in
  // seconds from the start of the stream rounded to one decimal place.
  std::vector<double> pauses(std::span<const float> samples) override;

  // Samples received and not yet processed (fewer than one window).
  std::size_t pendingSampleCount() const;

 private:
  explicit SileroPauseDetector(const speechkit::PauseSettings& settings);

  std::vector<double> processWindow(std::span<const float> window);

  mutable std::mutex mutex_;
  const VAD vad_;
  const std::vector<float> probe_;
  std::vector<float> pending_;
  std::size_t processed_ = 0;  // samples of all the windows processed
  // The windows since the detector was last out of speech: the detector's
  // state is replayed from them, since a detector out of speech is as good as new.
  std::vector<PCMChunk> sinceIdle_;
  std::size_t endsReportedSinceIdle_ = 0;
};

}  // namespace tessary
