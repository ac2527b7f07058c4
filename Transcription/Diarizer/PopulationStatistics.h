// Centre and spread of the window statistics (the mean of each cepstrum, the
// spread of each cepstrum, the spread of each delta) measured over many voices. Speaker vectors are
// taken relative to them, so that cosine similarity compares voices rather
// than what all speech has in common.
#pragma once

#include <vector>

namespace tessary::diarizer::population {

const std::vector<double>& mean();
const std::vector<double>& scale();

}  // namespace tessary::diarizer::population
