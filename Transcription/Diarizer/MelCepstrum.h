// Mel-frequency cepstra of short frames with their deltas: the frame-level
// description of a voice that speaker vectors and resegmentation work on.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "Transcription/Diarizer/DiarizerParameters.h"

namespace tessary::diarizer {

// Rows of equal length, one per frame.
struct FrameMatrix {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<float> values;
  // Per frame when the pitch is measured: its natural log in hertz, 0 where
  // the frame is not voiced.
  std::vector<float> logPitch;

  std::span<const float> row(std::size_t index) const { return {values.data() + index * columns, columns}; }
  std::span<float> row(std::size_t index) { return {values.data() + index * columns, columns}; }
};

class MelCepstrum {
 public:
  explicit MelCepstrum(const FeatureSettings& settings);

  // Per frame: cepstra c1 … cN, then their deltas (2N values); the log pitch
  // beside them when the settings ask for it.
  FrameMatrix compute(std::span<const float> samples) const;

  std::size_t frameLength() const { return frameLength_; }
  std::size_t hopLength() const { return hopLength_; }
  // Seconds from the first sample to the middle of a frame.
  double frameCentre(std::size_t frame) const;
  // The frames whose middle lies in [start, end).
  std::pair<std::size_t, std::size_t> framesBetween(double start, double end, std::size_t frameCount) const;

 private:
  void cepstraOfFrame(std::span<const float> frame, std::span<float> out) const;

  FeatureSettings settings_;
  std::size_t frameLength_;
  std::size_t hopLength_;
  std::vector<float> window_;
  // Triangular filters as (first bin, weights).
  std::vector<std::pair<std::size_t, std::vector<float>>> filters_;
  std::vector<float> dct_;  // cepstra × bands
};

}  // namespace tessary::diarizer
