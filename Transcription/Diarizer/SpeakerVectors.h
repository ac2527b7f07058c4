// Speaker vectors of stretches of frames: statistics of the cepstra taken
// relative to the population of voices, passed through the speaker projection
// when there is one, and the same turned into the fixed 256-value,
// unit-length embedding that voiceprints carry.
#pragma once

#include <cstddef>
#include <vector>

#include "Transcription/Diarizer/DiarizerParameters.h"
#include "Transcription/Diarizer/MelCepstrum.h"

namespace tessary::diarizer {

class SpeakerVectors {
 public:
  explicit SpeakerVectors(const DiarizerParameters& parameters);

  // Mean and spread of the cepstra and spread of the deltas of frames
  // [first, end), raw; then the mean and spread of the log pitch over the
  // voiced frames (the population's when too few are voiced).
  std::vector<double> statistics(const FrameMatrix& frames, std::size_t first, std::size_t end) const;

  // Statistics centred and scaled by the population, then projected; unit
  // length, or all zero when there is nothing to measure.
  std::vector<float> normalised(const std::vector<double>& statistics) const;

  // The embedding: `normalised` mapped into `dimension` values by a fixed
  // projection with orthonormal columns, so cosine similarity is unchanged.
  std::vector<float> embedding(const std::vector<float>& normalisedVector) const;

 private:
  int cepstra_;
  bool pitch_;
  std::vector<double> mean_;
  std::vector<double> scale_;
  SpeakerProjection speakerProjection_;
  std::size_t dimension_;
  std::vector<float> projection_;  // dimension × vector size, row-major
};

}  // namespace tessary::diarizer
