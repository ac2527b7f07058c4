#include "Transcription/Diarizer/AgglomerativeClustering.h"

#include <cmath>
#include <limits>
#include <map>

namespace tessary::diarizer {

std::vector<ClusterMerge> mergeOrder(std::span<const std::vector<float>> vectors) {
  const std::size_t n = vectors.size();
  std::vector<ClusterMerge> merges;
  if (n == 0) return merges;
  constexpr float kFar = std::numeric_limits<float>::infinity();

  // Each cluster is represented by the sum of its members; the distance of
  // two clusters is the cosine distance of their sums.
  std::vector<std::vector<double>> sums(n);
  std::vector<double> norms(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    sums[i].assign(vectors[i].begin(), vectors[i].end());
    for (double x : sums[i]) norms[i] += x * x;
    norms[i] = std::sqrt(norms[i]);
  }
  const auto cosineDistance = [&](std::size_t i, std::size_t j) {
    if (!(norms[i] > 0) || !(norms[j] > 0)) return 1.0f;  // a silent vector is unrelated to all
    double dot = 0;
    const std::size_t length = std::min(sums[i].size(), sums[j].size());
    for (std::size_t k = 0; k < length; ++k) dot += sums[i][k] * sums[j][k];
    return static_cast<float>(1.0 - dot / (norms[i] * norms[j]));
  };
  std::vector<float> distance(n * n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) distance[i * n + j] = distance[j * n + i] = cosineDistance(i, j);
  }
  const auto d = [&](std::size_t i, std::size_t j) -> float& { return distance[i * n + j]; };

  std::vector<bool> active(n, true);
  std::vector<std::size_t> nearest(n, 0);
  std::vector<float> nearestDistance(n, kFar);
  const auto refresh = [&](std::size_t i) {
    nearestDistance[i] = kFar;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i && active[j] && d(i, j) < nearestDistance[i]) {
        nearestDistance[i] = d(i, j);
        nearest[i] = j;
      }
    }
  };
  for (std::size_t i = 0; i < n; ++i) refresh(i);

  std::size_t clusters = n;
  while (clusters > 1) {
    std::size_t best = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (active[i] && (best == n || nearestDistance[i] < nearestDistance[best])) best = i;
    }
    if (best == n || nearestDistance[best] == kFar) break;
    merges.push_back({best, nearest[best], nearestDistance[best]});

    const std::size_t keep = best;
    const std::size_t gone = nearest[best];
    double norm = 0;
    for (std::size_t k = 0; k < sums[keep].size() && k < sums[gone].size(); ++k) {
      sums[keep][k] += sums[gone][k];
      norm += sums[keep][k] * sums[keep][k];
    }
    norms[keep] = std::sqrt(norm);
    for (std::size_t k = 0; k < n; ++k) {
      if (!active[k] || k == keep || k == gone) continue;
      d(keep, k) = d(k, keep) = cosineDistance(keep, k);
    }
    active[gone] = false;
    --clusters;

    refresh(keep);
    for (std::size_t k = 0; k < n; ++k) {
      if (!active[k] || k == keep) continue;
      if (nearest[k] == keep || nearest[k] == gone) {
        refresh(k);
      } else if (d(k, keep) < nearestDistance[k]) {
        nearestDistance[k] = d(k, keep);
        nearest[k] = keep;
      }
    }
  }

  return merges;
}

std::vector<int> labelsAfter(std::size_t vectorCount, std::span<const ClusterMerge> merges) {
  std::vector<std::size_t> parent(vectorCount);
  for (std::size_t i = 0; i < vectorCount; ++i) parent[i] = i;
  for (const ClusterMerge& merge : merges) parent[merge.gone] = merge.keep;
  std::vector<int> labels(vectorCount);
  std::map<std::size_t, int> numbers;
  for (std::size_t i = 0; i < vectorCount; ++i) {
    std::size_t root = i;
    while (parent[root] != root) root = parent[root];
    auto [it, inserted] = numbers.emplace(root, static_cast<int>(numbers.size()));
    labels[i] = it->second;
  }
  return labels;
}

std::size_t mergesBelow(std::span<const ClusterMerge> merges, double threshold) {
  std::size_t count = 0;
  while (count < merges.size() && merges[count].distance < threshold) ++count;
  return count;
}

std::vector<int> clusterByCosine(std::span<const std::vector<float>> vectors, double threshold,
                                 std::optional<int> exactCount) {
  const std::vector<ClusterMerge> merges = mergeOrder(vectors);
  std::size_t applied = 0;
  if (exactCount) {
    const auto target = static_cast<std::size_t>(std::max(1, *exactCount));
    applied = vectors.size() > target ? std::min(merges.size(), vectors.size() - target) : 0;
  } else {
    applied = mergesBelow(merges, threshold);
  }
  return labelsAfter(vectors.size(), std::span(merges).first(applied));
}

}  // namespace tessary::diarizer
