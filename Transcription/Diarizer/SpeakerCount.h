// How many speakers a recording holds, chosen by the Bayesian information
// criterion over the frames: every candidate partition models each speaker's
// cepstra with one full-covariance Gaussian, and a speaker more must buy its
// parameters with likelihood. The rule compares voices with each other inside
// the recording, so it does not depend on how far apart the voices of any one
// family happen to lie.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Transcription/Diarizer/MelCepstrum.h"

namespace tessary::diarizer {

// The criterion of one partition: the log-likelihood of the labelled frames
// (label −1: not speech, left out) under a full-covariance Gaussian per label
// over the first `dimensions` columns, less `penaltyWeight` × ½ × parameters ×
// log(frames). Higher is better. A label with fewer frames than twice its
// parameters counts as impossible (−infinity).
double partitionCriterion(const FrameMatrix& frames, std::size_t dimensions, const std::vector<int>& frameLabels,
                          double penaltyWeight);

// The two labels whose frames lose the least log-likelihood when one Gaussian
// (as above) describes them together instead of one each: the pair most
// likely to be one voice. When a label has fewer than `minimumFrames` frames,
// the smallest such label and its closest partner. None with fewer than two
// labels.
std::optional<std::pair<int, int>> closestPair(const FrameMatrix& frames, std::size_t dimensions,
                                               const std::vector<int>& frameLabels, double minimumFrames = 0);

}  // namespace tessary::diarizer
