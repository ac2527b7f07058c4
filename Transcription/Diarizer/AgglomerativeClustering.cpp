#include "Transcription/Diarizer/AgglomerativeClustering.h"

#include <cmath>
#include <limits>
#include <map>

namespace tessary::diarizer {

std::vector<int> clusterByCosine(std::span<const std::vector<float>> vectors, double threshold,
                                 std::optional<int> exactCount) {
  const std::size_t n = vectors.size();
  if (n == 0) return {};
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

  std::vector<std::size_t> parent(n);
  std::vector<std::size_t> size(n, 1);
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
  for (std::size_t i = 0; i < n; ++i) {
    parent[i] = i;
    refresh(i);
  }

  std::size_t clusters = n;
  const std::size_t target = exactCount ? static_cast<std::size_t>(std::max(1, *exactCount)) : 1;
  while (clusters > target) {
    std::size_t best = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (active[i] && (best == n || nearestDistance[i] < nearestDistance[best])) best = i;
    }
    if (best == n || nearestDistance[best] == kFar) break;
    if (!exactCount && !(nearestDistance[best] < threshold)) break;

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
    parent[gone] = keep;
    size[keep] += size[gone];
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

  std::vector<int> labels(n);
  std::map<std::size_t, int> numbers;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t root = i;
    while (parent[root] != root) root = parent[root];
    auto [it, inserted] = numbers.emplace(root, static_cast<int>(numbers.size()));
    labels[i] = it->second;
  }
  return labels;
}

}  // namespace tessary::diarizer
