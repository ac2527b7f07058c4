// Linear discriminant analysis for the diarizer's speaker projection: the
// directions in which voices differ most relative to how much one voice
// varies, scaled so that the spread within a voice is the same in every
// direction (which is what cosine scoring assumes).
#pragma once

#include <cstddef>
#include <vector>

#include "Transcription/Diarizer/DiarizerParameters.h"

namespace tessary::diarizer::training {

// Eigenvalues (descending) and their unit eigenvectors of a symmetric n × n
// matrix (row-major), by cyclic Jacobi rotations; deterministic.
struct EigenSystem {
  std::vector<double> values;
  std::vector<std::vector<double>> vectors;
};
EigenSystem symmetricEigen(std::vector<double> matrix, std::size_t n);

// `vectors[i]` belongs to class `labels[i]` (any integers). The centre is the
// mean of all vectors; the first `outputs` rows (at most classes − 1 and the
// vector size) map the within-class covariance, after `shrink` × its mean
// variance is added to its diagonal, to the identity. Throws
// std::invalid_argument for fewer than two classes or vectors of mixed size.
SpeakerProjection linearDiscriminant(const std::vector<std::vector<double>>& vectors, const std::vector<int>& labels,
                                     std::size_t outputs, double shrink);

}  // namespace tessary::diarizer::training
