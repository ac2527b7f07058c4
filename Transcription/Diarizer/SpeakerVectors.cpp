#include "Transcription/Diarizer/SpeakerVectors.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace tessary::diarizer {

namespace {

// Fewer voiced frames than this (a fifth of a second) say little about a pitch.
constexpr double kFewestVoicedFrames = 20;

// splitmix64: fixed output on every platform, unlike the standard distributions.
class SeededNumbers {
 public:
  explicit SeededNumbers(std::uint64_t seed) : state_(seed) {}

  double uniform() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
  }

  double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform()); }

 private:
  std::uint64_t state_;
};

double unitLength(std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  const double norm = std::sqrt(sum);
  if (norm > 0) {
    for (double& x : v) x /= norm;
  }
  return norm;
}

}  // namespace

SpeakerVectors::SpeakerVectors(const DiarizerParameters& parameters)
    : cepstra_(parameters.features.cepstra),
      pitch_(parameters.features.pitch),
      mean_(parameters.embedding.populationMean),
      scale_(parameters.embedding.populationScale),
      speakerProjection_(parameters.embedding.projection),
      dimension_(static_cast<std::size_t>(parameters.embedding.dimension)) {
  const auto statistics = static_cast<std::size_t>(parameters.vectorSize());
  // Gram-Schmidt over random columns.
  SeededNumbers numbers(parameters.embedding.projectionSeed);
  std::vector<std::vector<double>> columns;
  while (columns.size() < statistics) {
    std::vector<double> column(dimension_);
    for (double& x : column) x = numbers.normal();
    for (const auto& earlier : columns) {
      double dot = 0;
      for (std::size_t i = 0; i < dimension_; ++i) dot += column[i] * earlier[i];
      for (std::size_t i = 0; i < dimension_; ++i) column[i] -= dot * earlier[i];
    }
    if (unitLength(column) > 1e-6) columns.push_back(std::move(column));
  }
  projection_.resize(dimension_ * statistics);
  for (std::size_t j = 0; j < statistics; ++j) {
    for (std::size_t i = 0; i < dimension_; ++i)
      projection_[i * statistics + j] = static_cast<float>(columns[j][i]);
  }
}

std::vector<double> SpeakerVectors::statistics(const FrameMatrix& frames, std::size_t first,
                                               std::size_t end) const {
  const auto n = static_cast<std::size_t>(cepstra_);
  std::vector<double> sum(2 * n, 0.0);
  std::vector<double> squares(2 * n, 0.0);
  for (std::size_t t = first; t < end; ++t) {
    const auto row = frames.row(t);
    for (std::size_t c = 0; c < 2 * n; ++c) {
      sum[c] += row[c];
      squares[c] += static_cast<double>(row[c]) * row[c];
    }
  }
  std::vector<double> result(3 * n + (pitch_ ? 2 : 0), 0.0);
  if (pitch_) {
    double voiced = 0, pitchSum = 0, pitchSquares = 0;
    for (std::size_t t = first; t < end && t < frames.logPitch.size(); ++t) {
      const double value = frames.logPitch[t];
      if (value == 0) continue;
      ++voiced;
      pitchSum += value;
      pitchSquares += value * value;
    }
    if (voiced >= kFewestVoicedFrames) {
      const double mean = pitchSum / voiced;
      result[3 * n] = mean;
      result[3 * n + 1] = std::sqrt(std::max(0.0, pitchSquares / voiced - mean * mean));
    } else if (mean_.size() == result.size()) {
      result[3 * n] = mean_[3 * n];
      result[3 * n + 1] = mean_[3 * n + 1];
    }
  }
  const double count = static_cast<double>(end > first ? end - first : 0);
  if (count == 0) return std::vector<double>(result.size(), 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    const double mean = sum[c] / count;
    result[c] = mean;
    result[n + c] = std::sqrt(std::max(0.0, squares[c] / count - mean * mean));
    const double deltaMean = sum[n + c] / count;
    result[2 * n + c] = std::sqrt(std::max(0.0, squares[n + c] / count - deltaMean * deltaMean));
  }
  return result;
}

std::vector<float> SpeakerVectors::normalised(const std::vector<double>& statistics) const {
  std::vector<double> v = statistics;
  if (mean_.size() == v.size() && scale_.size() == v.size()) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = (v[i] - mean_[i]) / scale_[i];
  }
  const auto& rows = speakerProjection_.rows;
  if (!(unitLength(v) > 0)) return std::vector<float>(rows.empty() ? v.size() : rows.size(), 0.0f);
  if (!rows.empty() && speakerProjection_.centre.size() == v.size()) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] -= speakerProjection_.centre[i];
    std::vector<double> projected(rows.size(), 0.0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t i = 0; i < v.size() && i < rows[r].size(); ++i) projected[r] += rows[r][i] * v[i];
    }
    v = std::move(projected);
    if (!(unitLength(v) > 0)) return std::vector<float>(v.size(), 0.0f);
  }
  return {v.begin(), v.end()};
}

std::vector<float> SpeakerVectors::embedding(const std::vector<float>& normalisedVector) const {
  const std::size_t statistics = normalisedVector.size();
  std::vector<float> out(dimension_, 0.0f);
  if (projection_.size() != dimension_ * statistics) return out;
  for (std::size_t i = 0; i < dimension_; ++i) {
    double sum = 0;
    for (std::size_t j = 0; j < statistics; ++j) sum += projection_[i * statistics + j] * normalisedVector[j];
    out[i] = static_cast<float>(sum);
  }
  return out;
}

}  // namespace tessary::diarizer
