#include "Transcription/Diarizer/Resegmentation.h"

#include <cmath>
#include <limits>
#include <optional>

namespace tessary::diarizer {

namespace {

struct DiagonalGaussian {
  std::vector<double> mean;
  std::vector<double> inverseVariance;
  double constant = 0;  // −½ Σ log variance

  double logLikelihood(std::span<const float> x) const {
    double sum = 0;
    for (std::size_t c = 0; c < mean.size(); ++c) {
      const double d = x[c] - mean[c];
      sum += d * d * inverseVariance[c];
    }
    return constant - 0.5 * sum;
  }
};

// Too few frames to describe a voice: the cluster takes no frames.
std::optional<DiagonalGaussian> fit(const FrameMatrix& frames, const std::vector<int>& labels, int cluster,
                                    double varianceFloor) {
  const std::size_t columns = frames.columns;
  std::vector<double> sum(columns, 0.0), squares(columns, 0.0);
  std::size_t count = 0;
  for (std::size_t t = 0; t < labels.size(); ++t) {
    if (labels[t] != cluster) continue;
    const auto row = frames.row(t);
    for (std::size_t c = 0; c < columns; ++c) {
      sum[c] += row[c];
      squares[c] += static_cast<double>(row[c]) * row[c];
    }
    ++count;
  }
  if (count < 2 * columns) return std::nullopt;
  DiagonalGaussian model;
  model.mean.resize(columns);
  model.inverseVariance.resize(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    model.mean[c] = sum[c] / static_cast<double>(count);
    const double variance =
        std::max(varianceFloor, squares[c] / static_cast<double>(count) - model.mean[c] * model.mean[c]);
    model.inverseVariance[c] = 1.0 / variance;
    model.constant -= 0.5 * std::log(variance);
  }
  return model;
}

void decodeRegion(const FrameMatrix& frames, const std::vector<std::optional<DiagonalGaussian>>& models,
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
                           const ResegmentationSettings& settings) {
  if (clusterCount < 2) return labels;
  for (int iteration = 0; iteration < settings.iterations; ++iteration) {
    std::vector<std::optional<DiagonalGaussian>> models;
    for (int k = 0; k < clusterCount; ++k) models.push_back(fit(frames, labels, k, settings.varianceFloor));
    std::vector<int> decoded = labels;
    for (const auto& [first, end] : regions)
      decodeRegion(frames, models, first, end, settings.switchPenalty, decoded);
    if (decoded == labels) break;
    labels = std::move(decoded);
  }
  return labels;
}

}  // namespace tessary::diarizer
