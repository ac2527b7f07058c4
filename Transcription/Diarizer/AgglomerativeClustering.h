// Agglomerative clustering of speaker vectors by the cosine distance
// (1 − cosine similarity) of the clusters' mean vectors. A mean over many
// windows of one voice is much steadier than any one window, so clusters of
// one speaker keep drawing in that speaker's windows while other voices stay
// apart.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tessary::diarizer {

// One step of the clustering: cluster `gone` joins cluster `keep` (each named
// by one of its vectors) at this cosine distance.
struct ClusterMerge {
  std::size_t keep = 0;
  std::size_t gone = 0;
  float distance = 0;
};

// Every merge, closest pair first, until one cluster is left. A silent (all
// zero) vector lies at distance 1 from everything.
std::vector<ClusterMerge> mergeOrder(std::span<const std::vector<float>> vectors);

// A cluster index per vector after the given merges, numbered 0 … k−1 in
// order of first member.
std::vector<int> labelsAfter(std::size_t vectorCount, std::span<const ClusterMerge> merges);

// How many merges, from the first, happen nearer than `threshold`.
std::size_t mergesBelow(std::span<const ClusterMerge> merges, double threshold);

// A cluster index per vector, numbered 0 … k−1 in order of first member.
// Without `exactCount` clusters merge while the closest pair is nearer than
// `threshold`; with it they merge until that many are left (or none can).
std::vector<int> clusterByCosine(std::span<const std::vector<float>> vectors, double threshold,
                                 std::optional<int> exactCount);

}  // namespace tessary::diarizer
