#include "Transcription/Diarizer/Pitch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::diarizer {

namespace {

constexpr int kRate = 4000;
constexpr double kLowestHz = 60;
constexpr double kHighestHz = 400;
constexpr double kSpanSeconds = 0.04;
constexpr double kVoicedCorrelation = 0.7;  // a clear period; noise and fricatives stay below
// A frame whose pitch strays this far (in log) from the median of its
// neighbours' is a tracking error, most often a formant taken for the pitch.
constexpr double kStray = 0.25;
constexpr std::size_t kNeighbours = 15;  // each side

// Windowed-sinc low-pass at 1.6 kHz, then every n-th sample.
std::vector<float> thinned(std::span<const float> samples, int sampleRate) {
  const int step = std::max(1, sampleRate / kRate);
  if (step == 1) return {samples.begin(), samples.end()};
  constexpr int kHalf = 16;
  std::vector<double> taps(2 * kHalf + 1);
  const double cutoff = 1600.0 / sampleRate;
  double sum = 0;
  for (int i = -kHalf; i <= kHalf; ++i) {
    const double x = 2 * cutoff * i;
    const double sinc = i == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * i / kHalf);
    taps[static_cast<std::size_t>(i + kHalf)] = 2 * cutoff * sinc * window;
    sum += taps[static_cast<std::size_t>(i + kHalf)];
  }
  for (double& t : taps) t /= sum;
  std::vector<float> out(samples.size() / static_cast<std::size_t>(step));
  const auto n = static_cast<std::ptrdiff_t>(samples.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto centre = static_cast<std::ptrdiff_t>(k) * step;
    double value = 0;
    for (int i = -kHalf; i <= kHalf; ++i) {
      const std::ptrdiff_t at = centre + i;
      if (at >= 0 && at < n) value += taps[static_cast<std::size_t>(i + kHalf)] * samples[static_cast<std::size_t>(at)];
    }
    out[k] = static_cast<float>(value);
  }
  return out;
}

}  // namespace

std::vector<float> logPitch(std::span<const float> samples, int sampleRate, std::span<const double> centres) {
  std::vector<float> result(centres.size(), 0.0f);
  if (sampleRate <= 0) return result;
  const std::vector<float> x = thinned(samples, sampleRate);
  const double rate = static_cast<double>(sampleRate) / std::max(1, sampleRate / kRate);
  const auto span = static_cast<std::size_t>(kSpanSeconds * rate);
  const auto shortest = static_cast<std::size_t>(rate / kHighestHz);
  const auto longest = static_cast<std::size_t>(std::ceil(rate / kLowestHz));
  std::vector<double> correlation(longest + 2, 0.0);
  for (std::size_t f = 0; f < centres.size(); ++f) {
    const double startSeconds = centres[f] - kSpanSeconds / 2;
    if (startSeconds < 0) continue;
    const auto start = static_cast<std::size_t>(startSeconds * rate);
    if (start + span + longest + 1 > x.size()) continue;
    double energy0 = 0;
    for (std::size_t i = 0; i < span; ++i) energy0 += static_cast<double>(x[start + i]) * x[start + i];
    if (!(energy0 > 1e-9)) continue;
    double energyL = 0;
    for (std::size_t i = 0; i < span; ++i) energyL += static_cast<double>(x[start + shortest + i]) * x[start + shortest + i];
    double best = 0;
    for (std::size_t lag = shortest; lag <= longest + 1; ++lag) {
      double dot = 0;
      for (std::size_t i = 0; i < span; ++i) dot += static_cast<double>(x[start + i]) * x[start + lag + i];
      correlation[lag] = energyL > 0 ? dot / std::sqrt(energy0 * energyL) : 0;
      best = std::max(best, correlation[lag]);
      // Slide the energy of the lagged span by one sample.
      const double leaving = x[start + lag];
      const double entering = x[start + lag + span];
      energyL = std::max(0.0, energyL - leaving * leaving + entering * entering);
    }
    if (best < kVoicedCorrelation) continue;
    // The shortest lag nearly as good as the best: multiples of the period
    // correlate as well, and would halve the pitch.
    std::size_t chosen = 0;
    for (std::size_t lag = shortest + 1; lag <= longest; ++lag) {
      if (correlation[lag] >= 0.9 * best && correlation[lag] >= correlation[lag - 1] &&
          correlation[lag] >= correlation[lag + 1]) {
        chosen = lag;
        break;
      }
    }
    if (chosen == 0) continue;
    const double a = correlation[chosen - 1], b = correlation[chosen], c = correlation[chosen + 1];
    const double denominator = a - 2 * b + c;
    const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
    result[f] = static_cast<float>(std::log(rate / (static_cast<double>(chosen) + offset)));
  }
  std::vector<float> kept = result;
  std::vector<float> around;
  for (std::size_t f = 0; f < result.size(); ++f) {
    if (result[f] == 0) continue;
    around.clear();
    for (std::size_t g = f > kNeighbours ? f - kNeighbours : 0; g <= f + kNeighbours && g < result.size(); ++g)
      if (result[g] != 0) around.push_back(result[g]);
    std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
    if (std::abs(result[f] - around[around.size() / 2]) > kStray) kept[f] = 0;
  }
  return kept;
}

}  // namespace tessary::diarizer
