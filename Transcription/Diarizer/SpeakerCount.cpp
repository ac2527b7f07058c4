#include "Transcription/Diarizer/SpeakerCount.h"

#include <cmath>
#include <limits>
#include <map>

namespace tessary::diarizer {

namespace {

// log |A| of a symmetric positive definite matrix (row-major, n × n) by
// Cholesky; none when it is not positive definite.
double logDeterminant(std::vector<double> a, std::size_t n) {
  double sum = 0;
  for (std::size_t j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > 0)) return std::numeric_limits<double>::quiet_NaN();
    const double root = std::sqrt(d);
    a[j * n + j] = root;
    sum += 2 * std::log(root);
    for (std::size_t i = j + 1; i < n; ++i) {
      double v = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = v / root;
    }
  }
  return sum;
}

struct Moments {
  std::size_t count = 0;
  std::vector<double> sum;
  std::vector<double> products;  // upper triangle used
};

}  // namespace

double partitionCriterion(const FrameMatrix& frames, std::size_t dimensions, const std::vector<int>& frameLabels,
                          double penaltyWeight) {
  constexpr double kImpossible = -std::numeric_limits<double>::infinity();
  const std::size_t n = std::min(dimensions, frames.columns);
  std::map<int, Moments> moments;
  std::size_t total = 0;
  for (std::size_t t = 0; t < frameLabels.size() && t < frames.rows; ++t) {
    if (frameLabels[t] < 0) continue;
    Moments& m = moments[frameLabels[t]];
    if (m.sum.empty()) {
      m.sum.assign(n, 0.0);
      m.products.assign(n * n, 0.0);
    }
    const auto row = frames.row(t);
    for (std::size_t i = 0; i < n; ++i) {
      m.sum[i] += row[i];
      for (std::size_t j = i; j < n; ++j) m.products[i * n + j] += static_cast<double>(row[i]) * row[j];
    }
    ++m.count;
    ++total;
  }
  if (total == 0) return kImpossible;
  const double parameters = static_cast<double>(n) + static_cast<double>(n * (n + 1)) / 2;
  double likelihood = 0;
  for (auto& [label, m] : moments) {
    if (static_cast<double>(m.count) < 2 * parameters) return kImpossible;
    const double count = static_cast<double>(m.count);
    std::vector<double> covariance(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) {
        const double c = m.products[i * n + j] / count - (m.sum[i] / count) * (m.sum[j] / count);
        covariance[i * n + j] = covariance[j * n + i] = c;
      }
      covariance[i * n + i] += 1e-6;
    }
    const double logDet = logDeterminant(std::move(covariance), n);
    if (std::isnan(logDet)) return kImpossible;
    // Up to a constant shared by all partitions of the same frames.
    likelihood -= 0.5 * count * logDet;
  }
  const double penalty =
      penaltyWeight * 0.5 * parameters * static_cast<double>(moments.size()) * std::log(static_cast<double>(total));
  return likelihood - penalty;
}

}  // namespace tessary::diarizer
