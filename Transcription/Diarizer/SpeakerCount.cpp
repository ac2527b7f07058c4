#include "Transcription/Diarizer/SpeakerCount.h"

#include <cmath>
#include <limits>
#include <iterator>
#include <map>

namespace tessary::diarizer {

namespace {

// Keeps a voice of nearly steady pitch from buying a speaker with it alone.
constexpr double kPitchFloor = 1e-4;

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
  // The log pitch of the voiced frames, when it is measured.
  double voiced = 0;
  double pitchSum = 0;
  double pitchSquares = 0;

  Moments& operator+=(const Moments& other) {
    count += other.count;
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += other.sum[i];
    for (std::size_t i = 0; i < products.size(); ++i) products[i] += other.products[i];
    voiced += other.voiced;
    pitchSum += other.pitchSum;
    pitchSquares += other.pitchSquares;
    return *this;
  }
};

std::map<int, Moments> momentsOf(const FrameMatrix& frames, std::size_t n, const std::vector<int>& frameLabels) {
  std::map<int, Moments> moments;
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
    if (t < frames.logPitch.size() && frames.logPitch[t] != 0) {
      const double pitch = frames.logPitch[t];
      ++m.voiced;
      m.pitchSum += pitch;
      m.pitchSquares += pitch * pitch;
    }
  }
  return moments;
}

// Up to a constant shared by all partitions of the same frames: −½ · count ·
// log |covariance| of the cepstra, and the same for the log pitch of the
// voiced frames (a voice's pitch is what its spectral envelope hides best);
// NaN when the covariance is singular.
double logLikelihood(const Moments& m, std::size_t n) {
  const double count = static_cast<double>(m.count);
  std::vector<double> covariance(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      const double c = m.products[i * n + j] / count - (m.sum[i] / count) * (m.sum[j] / count);
      covariance[i * n + j] = covariance[j * n + i] = c;
    }
    covariance[i * n + i] += 1e-6;
  }
  double likelihood = -0.5 * count * logDeterminant(std::move(covariance), n);
  if (m.voiced >= 2) {
    const double mean = m.pitchSum / m.voiced;
    likelihood -= 0.5 * m.voiced * std::log(std::max(0.0, m.pitchSquares / m.voiced - mean * mean) + kPitchFloor);
  }
  return likelihood;
}

// Parameters of one speaker's model.
double parameterCount(std::size_t n, bool pitch) {
  return static_cast<double>(n) + static_cast<double>(n * (n + 1)) / 2 + (pitch ? 2 : 0);
}

}  // namespace

std::optional<std::pair<int, int>> closestPair(const FrameMatrix& frames, std::size_t dimensions,
                                               const std::vector<int>& frameLabels, double minimumFrames) {
  const std::size_t n = std::min(dimensions, frames.columns);
  const std::map<int, Moments> moments = momentsOf(frames, n, frameLabels);
  // The smallest cluster under the minimum, which must join someone.
  std::optional<int> small;
  std::size_t smallest = 0;
  for (const auto& [label, m] : moments) {
    if (static_cast<double>(m.count) < minimumFrames && (!small || m.count < smallest)) {
      small = label;
      smallest = m.count;
    }
  }
  std::map<int, double> own;
  for (const auto& [label, m] : moments) own[label] = logLikelihood(m, n);
  const double parameters = parameterCount(n, false);
  constexpr double kTooSmall = 1e15;
  std::optional<std::pair<int, int>> best;
  double bestLoss = std::numeric_limits<double>::infinity();
  for (auto a = moments.begin(); a != moments.end(); ++a) {
    for (auto b = std::next(a); b != moments.end(); ++b) {
      if (small && a->first != *small && b->first != *small) continue;
      Moments joined = a->second;
      joined += b->second;
      double loss = own[a->first] + own[b->first] - logLikelihood(joined, n);
      if (std::isnan(loss)) loss = -std::numeric_limits<double>::infinity();  // too few frames to stand alone
      // A cluster the criterion cannot judge joins its nearest first.
      if (static_cast<double>(std::min(a->second.count, b->second.count)) < 2 * parameters) loss -= kTooSmall;
      if (!best || loss < bestLoss) {
        bestLoss = loss;
        best = std::pair{a->first, b->first};
      }
    }
  }
  return best;
}

double partitionCriterion(const FrameMatrix& frames, std::size_t dimensions, const std::vector<int>& frameLabels,
                          double penaltyWeight) {
  constexpr double kImpossible = -std::numeric_limits<double>::infinity();
  const std::size_t n = std::min(dimensions, frames.columns);
  const std::map<int, Moments> moments = momentsOf(frames, n, frameLabels);
  std::size_t total = 0;
  for (const auto& [label, m] : moments) total += m.count;
  if (total == 0) return kImpossible;
  const double parameters = parameterCount(n, !frames.logPitch.empty());
  double likelihood = 0;
  for (const auto& [label, m] : moments) {
    if (static_cast<double>(m.count) < 2 * parameterCount(n, false)) return kImpossible;
    const double own = logLikelihood(m, n);
    if (std::isnan(own)) return kImpossible;
    likelihood += own;
  }
  const double penalty =
      penaltyWeight * 0.5 * parameters * static_cast<double>(moments.size()) * std::log(static_cast<double>(total));
  return likelihood - penalty;
}

}  // namespace tessary::diarizer
