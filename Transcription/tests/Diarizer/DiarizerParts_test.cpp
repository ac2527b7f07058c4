#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "Transcription/Diarizer/AgglomerativeClustering.h"
#include "Transcription/Diarizer/FFT.h"

namespace tessary::diarizer {
namespace {

TEST(FFT, MatchesADirectTransform) {
  std::vector<std::complex<float>> data(64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = {std::sin(0.3f * i) + 0.1f * i, std::cos(1.7f * i)};
  std::vector<std::complex<float>> fast = data;
  fft(fast);
  for (std::size_t k = 0; k < data.size(); ++k) {
    std::complex<double> sum = 0;
    for (std::size_t n = 0; n < data.size(); ++n) {
      sum += std::complex<double>(data[n]) * std::polar(1.0, -2 * std::numbers::pi * k * n / data.size());
    }
    EXPECT_NEAR(fast[k].real(), sum.real(), 1e-3);
    EXPECT_NEAR(fast[k].imag(), sum.imag(), 1e-3);
  }
  std::vector<std::complex<float>> odd(48);
  EXPECT_THROW(fft(odd), std::invalid_argument);
}

std::vector<float> unit(std::vector<float> v) {
  double sum = 0;
  for (float x : v) sum += x * x;
  for (float& x : v) x = static_cast<float>(x / std::sqrt(sum));
  return v;
}

TEST(ClusterByCosine, ThresholdAndExactCount) {
  // Two groups around opposite directions, one vector between them.
  const std::vector<std::vector<float>> vectors = {
      unit({1, 0.1f, 0}), unit({-1, 0, 0.1f}), unit({1, -0.1f, 0.05f}), unit({-1, 0.1f, 0}), unit({0, 0, 1})};
  EXPECT_EQ(clusterByCosine(vectors, 0.6, std::nullopt), (std::vector<int>{0, 1, 0, 1, 2}));
  EXPECT_EQ(clusterByCosine(vectors, 2.5, std::nullopt), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(clusterByCosine(vectors, 0.6, 2).size(), 5u);
  const auto two = clusterByCosine(vectors, 0.0, 2);
  EXPECT_EQ(two[0], two[2]);
  EXPECT_EQ(two[1], two[3]);
  EXPECT_NE(two[0], two[1]);
  EXPECT_EQ(clusterByCosine(vectors, 0.6, 9), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(clusterByCosine({}, 0.6, std::nullopt).empty());
}

}  // namespace
}  // namespace tessary::diarizer
