#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "Transcription/Diarizer/AgglomerativeClustering.h"
#include "Transcription/Diarizer/FFT.h"
#include "Transcription/Diarizer/Resegmentation.h"
#include "Transcription/Diarizer/SpeakerCount.h"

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

TEST(ClusterByCosine, MergeOrderReplaysAnyLevel) {
  const std::vector<std::vector<float>> vectors = {unit({1, 0.1f, 0}), unit({-1, 0, 0.1f}), unit({1, -0.1f, 0.05f}),
                                                   unit({-1, 0.1f, 0}), std::vector<float>(3, 0.0f)};
  const auto merges = mergeOrder(vectors);
  ASSERT_EQ(merges.size(), 4u);
  EXPECT_TRUE(merges[0].distance <= merges[1].distance && merges[1].distance < merges[2].distance);
  EXPECT_EQ(merges[2].distance, 1.0f);  // a silent vector is unrelated to all
  EXPECT_EQ(mergesBelow(merges, 0.6), 2u);
  EXPECT_EQ(labelsAfter(vectors.size(), std::span(merges).first(2)), (std::vector<int>{0, 1, 0, 1, 2}));
  EXPECT_EQ(labelsAfter(vectors.size(), {}), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Frames of two "voices": Gaussian clouds whose centres lie `apart` apart.
FrameMatrix twoVoices(double apart, std::size_t perVoice) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  FrameMatrix frames{2 * perVoice, 4, {}, {}};
  for (std::size_t t = 0; t < frames.rows; ++t) {
    const float centre = t < perVoice ? 0.0f : static_cast<float>(apart);
    for (std::size_t c = 0; c < frames.columns; ++c) frames.values.push_back(centre + noise(random));
  }
  return frames;
}

// The turn change lies where the first columns change; the later columns (as
// deltas might) change 100 frames later and must not move it.
TEST(Resegmentation, ModelsTheVoicesOnTheirFirstColumnsOnly) {
  constexpr std::size_t perVoice = 300;
  FrameMatrix frames = twoVoices(3.0, perVoice);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (std::size_t t = 0; t < frames.rows; ++t) {
    const float level = t < perVoice + 100 ? 0.0f : 30.0f;
    frames.row(t)[2] = level + noise(random);
    frames.row(t)[3] = level + noise(random);
  }
  std::vector<int> truth(frames.rows, 0);
  for (std::size_t t = perVoice; t < frames.rows; ++t) truth[t] = 1;
  std::vector<int> coarse = truth;
  for (std::size_t t = perVoice - 40; t < perVoice; ++t) coarse[t] = 1;  // a boundary off by 40 frames
  const std::vector<std::pair<std::size_t, std::size_t>> regions = {{0, frames.rows}};
  const ResegmentationSettings settings;
  EXPECT_EQ(resegment(frames, coarse, 2, regions, settings, 2), truth);
  EXPECT_NE(resegment(frames, coarse, 2, regions, settings, 4), truth);
}

TEST(PartitionCriterion, PaysForASpeakerOnlyWhenTheVoicesDiffer) {
  const std::size_t perVoice = 2000;
  std::vector<int> one(2 * perVoice, 0), byVoice(2 * perVoice, 0), alternating(2 * perVoice, 0);
  for (std::size_t t = 0; t < 2 * perVoice; ++t) {
    byVoice[t] = t < perVoice ? 0 : 1;
    alternating[t] = static_cast<int>((t / 50) % 2);
  }
  const FrameMatrix distinct = twoVoices(3.0, perVoice);
  EXPECT_GT(partitionCriterion(distinct, 4, byVoice, 4.0), partitionCriterion(distinct, 4, one, 4.0));
  const FrameMatrix same = twoVoices(0.0, perVoice);
  EXPECT_LT(partitionCriterion(same, 4, alternating, 4.0), partitionCriterion(same, 4, one, 4.0));

  // Frames outside speech are left out; a speaker with too few frames for its
  // parameters is impossible.
  std::vector<int> withSilence = byVoice;
  for (std::size_t t = 0; t < 100; ++t) withSilence[t] = -1;
  EXPECT_TRUE(std::isfinite(partitionCriterion(distinct, 4, withSilence, 4.0)));
  std::vector<int> tiny = one;
  tiny[0] = 1;
  EXPECT_EQ(partitionCriterion(distinct, 4, tiny, 4.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(partitionCriterion(distinct, 4, std::vector<int>(2 * perVoice, -1), 4.0),
            -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace tessary::diarizer
