// Frame-level refinement of speaker labels: a Gaussian model of each
// speaker's frames and a Viterbi pass that pays a penalty for every change
// of speaker. It moves turn boundaries from the coarse grid of the speaker
// windows to the frames where the voice actually changes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Transcription/Diarizer/DiarizerParameters.h"
#include "Transcription/Diarizer/MelCepstrum.h"

namespace tessary::diarizer {

// `labels`: a cluster per frame, −1 outside speech; `regions`: frame ranges
// [first, end) of speech. The speakers are modelled on the first
// `dimensions` columns only (the cepstra: their deltas blur two close voices
// into one). Returns the refined labels (−1 stays −1).
std::vector<int> resegment(const FrameMatrix& frames, std::vector<int> labels, int clusterCount,
                           const std::vector<std::pair<std::size_t, std::size_t>>& regions,
                           const ResegmentationSettings& settings, std::size_t dimensions);

}  // namespace tessary::diarizer
