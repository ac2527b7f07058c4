#include "Transcription/Diarizer/Resegmentation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tessary::diarizer {

namespace {

// A speaker's frames with the correlations between their values: the shape of
// a voice lies as much in how the cepstra move together as in their spreads.
struct FullGaussian {
  std::vector<double> mean;
  std::vector<double> lower;  // Cholesky factor of the covariance, row-major
  double constant = 0;        // −½ log |covariance|

  double logLikelihood(std::span<const float> x) const {
    const std::size_t n = mean.size();
    double sum = 0;
    std::vector<double> z(n);
    for (std::size_t i = 0; i < n; ++i) {
      double v = x[i] - mean[i];
      for (std::size_t k = 0; k < i; ++k) v -= lower[i * n + k] * z[k];
      z[i] = v / lower[i * n + i];
      sum += z[i] * z[i];
    }
    return constant - 0.5 * sum;
  }
};

// Too few frames to describe a voice: the cluster takes no frames.
std::optional<FullGaussian> fit(const FrameMatrix& frames, const std::vector<int>& labels, int cluster,
                                    double varianceFloor, std::size_t dimensions) {
  const std::size_t n = std::min(dimensions, frames.columns);
  std::vector<double> sum(n, 0.0), products(n * n, 0.0);
  std::size_t count = 0;
  for (std::size_t t = 0; t < labels.size(); ++t) {
    if (labels[t] != cluster) continue;
    const auto row = frames.row(t);
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] += row[i];
      for (std::size_t j = 0; j <= i; ++j) products[i * n + j] += static_cast<double>(row[i]) * row[j];
    }
    ++count;
  }
  if (count < 2 * n) return std::nullopt;
  FullGaussian model;
  const double frameCount = static_cast<double>(count);
  model.mean.resize(n);
  for (std::size_t i = 0; i < n; ++i) model.mean[i] = sum[i] / frameCount;
  std::vector<double>& a = model.lower;
  a.assign(n * n, 0.0);
  // Few frames cannot pin down every correlation: the covariance shrinks
  // towards its diagonal, the less the fewer frames there are.
  const double shrink = std::min(1.0, static_cast<double>(n * (n + 1)) / 2 / frameCount);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      const double c = products[i * n + j] / frameCount - model.mean[i] * model.mean[j];
      a[i * n + j] = i == j ? std::max(varianceFloor, c) : (1 - shrink) * c;
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > 0)) return std::nullopt;
    const double root = std::sqrt(d);
    a[j * n + j] = root;
    model.constant -= std::log(root);
    for (std::size_t i = j + 1; i < n; ++i) {
      double v = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = v / root;
    }
  }
  return model;
}

void decodeRegion(const FrameMatrix& frames, const std::vector<std::optional<FullGaussian>>& models,
                  std::size_t first, std::size_t end, double penalty, std::vector<int>& labels) {
  const std::size_t states = models.size();
  const std::size_t length = end - first;
  if (length == 0) return;
  constexpr double kImpossible = -std::numeric_limits<double>::infinity();
  std::vector<double> score(states), next(states);
  std::vector<int> from(length * states, 0);

  const auto emission = [&](std::size_t t, std::size_t k) {
    return models[k] ? models[k]->logLikelihood(frames.row(t)) : kImpossible;
  };
  for (std::size_t k = 0; k < states; ++k) score[k] = emission(first, k);
  for (std::size_t i = 1; i < length; ++i) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < states; ++k) {
      if (score[k] > score[best]) best = k;
    }
    for (std::size_t k = 0; k < states; ++k) {
      const double stay = score[k];
      const double change = score[best] - penalty;
      const bool changes = best != k && change > stay;
      next[k] = (changes ? change : stay) + emission(first + i, k);
      from[i * states + k] = static_cast<int>(changes ? best : k);
    }
    std::swap(score, next);
  }
  std::size_t state = 0;
  for (std::size_t k = 1; k < states; ++k) {
    if (score[k] > score[state]) state = k;
  }
  if (score[state] == kImpossible) return;
  for (std::size_t i = length; i-- > 0;) {
    labels[first + i] = static_cast<int>(state);
    state = static_cast<std::size_t>(from[i * states + state]);
  }
}

}  // namespace

std::vector<int> resegment(const FrameMatrix& frames, std::vector<int> labels, int clusterCount,
                           const std::vector<std::pair<std::size_t, std::size_t>>& regions,
                           const ResegmentationSettings& settings, std::size_t dimensions) {
  if (clusterCount < 2) return labels;
  for (int iteration = 0; iteration < settings.iterations; ++iteration) {
    std::vector<int> decoded = labels;
    std::vector<std::optional<FullGaussian>> models;
    for (int k = 0; k < clusterCount; ++k) models.push_back(fit(frames, labels, k, settings.varianceFloor, dimensions));
    for (const auto& [first, end] : regions)
      decodeRegion(frames, models, first, end, settings.switchPenalty, decoded);
    if (decoded == labels) break;
    labels = std::move(decoded);
  }
  return labels;
}

}  // namespace tessary::diarizer
