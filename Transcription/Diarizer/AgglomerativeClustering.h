// Agglomerative clustering of speaker vectors by the cosine distance
// (1 − cosine similarity) of the clusters' mean vectors. A mean over many
// windows of one voice is much steadier than any one window, so clusters of
// one speaker keep drawing in that speaker's windows while other voices stay
// apart.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tessary::diarizer {

// A cluster index per vector, numbered 0 … k−1 in order of first member.
// Without `exactCount` clusters merge while the closest pair is nearer than
// `threshold`; with it they merge until that many are left (or none can).
std::vector<int> clusterByCosine(std::span<const std::vector<float>> vectors, double threshold,
                                 std::optional<int> exactCount);

}  // namespace tessary::diarizer
