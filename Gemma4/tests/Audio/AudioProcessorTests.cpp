#include <ATen/TensorOperators.h>
#include <ATen/ops/all.h>
#include <ATen/ops/isfinite.h>
#include <ATen/ops/isnan.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Audio/AudioProcessor.h"

namespace tessary::gemma4 {
namespace {

using P = Gemma4AudioProcessor;

std::vector<float> tone(std::size_t n, float hz, float amplitude) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] =
        amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 16000));
  }
  return x;
}

TEST(AudioProcessor, FrameCountsAndTokensFollowTheLength) {
  struct Case {
    std::size_t samples;
    std::int64_t frames;
    std::int64_t tokens;
  };
  const Case cases[] = {{0, 1, 1},       {512, 1, 1},      {513, 1, 1},        {1600, 7, 2},
                        {16000, 97, 25}, {32000, 197, 50}, {160000, 997, 250}, {480000, 2997, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(P::frameCount(static_cast<std::int64_t>(c.samples)), c.frames);
    EXPECT_EQ(P::numTokens(c.frames), c.tokens);
    // Digital silence floors every band; the mask never marks anything.
    const std::vector<float> silence(c.samples, 0.0f);
    const AudioFeatures f = P::processSamples(silence, 30);
    ASSERT_EQ(f.features.sizes(), (std::vector<std::int64_t>{1, c.frames, 128}));
    ASSERT_EQ(f.mask.sizes(), (std::vector<std::int64_t>{1, c.frames}));
    EXPECT_EQ(f.mask.any().item<bool>(), false);
    EXPECT_TRUE(f.features.eq(P::kLogFloor).all().item<bool>());
    EXPECT_EQ(f.numTokens, c.tokens);
    EXPECT_FLOAT_EQ(f.durationSeconds, static_cast<float>(c.samples) / 16000);
  }
  // Past the 30-second cut the cap still holds.
  EXPECT_EQ(P::numTokens(4000), 750);
}

TEST(AudioProcessor, InputIsCutToTheLimitAndBadLimitsAreRefused) {
  const std::vector<float> long45s = tone(45 * 16000, 440, 0.3f);
  const AudioFeatures capped = P::processSamples(long45s, 60);
  EXPECT_EQ(capped.features.size(1), 2997);
  EXPECT_EQ(capped.numTokens, 750);
  EXPECT_FLOAT_EQ(capped.durationSeconds, 30.0f);

  const AudioFeatures nothing = P::processSamples(long45s, 0);
  EXPECT_EQ(nothing.features.size(1), 1);
  EXPECT_EQ(nothing.numTokens, 1);
  EXPECT_EQ(nothing.durationSeconds, 0.0f);
  EXPECT_TRUE(nothing.features.eq(P::kLogFloor).all().item<bool>());

  EXPECT_FLOAT_EQ(P::processSamples(long45s, 1.5f).durationSeconds, 1.5f);
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_THROW(P::processSamples(long45s, bad), TessaryError) << bad;
  }
}

TEST(AudioProcessor, WindowAndMelFilterEdges) {
  const auto w = P::hannWindow();
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_NEAR(w[256], 1.0f, 1e-6);
  EXPECT_NEAR(w[128], 0.5f, 1e-6);
  EXPECT_NEAR(w[1], w[511], 1e-6);  // periodic: symmetric about 256

  const auto bank = P::makeMelFilterBank(128, 513, 16000, 125, 7600);
  ASSERT_EQ(bank.size(), 128u);
  auto support = [](const std::vector<float>& row) {
    std::vector<int> bins;
    for (int j = 0; j < static_cast<int>(row.size()); ++j)
      if (row[static_cast<std::size_t>(j)] > 0) bins.push_back(j);
    return bins;
  };
  // First filter: edges 8, 9, 10; weight 0 at its left edge, 1 at its centre.
  EXPECT_EQ(support(bank.front()), (std::vector<int>{9}));
  EXPECT_EQ(bank.front()[9], 1.0f);
  // Last filter: edges 468, 477, 486.
  const std::vector<int> last = support(bank.back());
  EXPECT_EQ(last.front(), 469);
  EXPECT_EQ(last.back(), 485);
  EXPECT_EQ(bank.back()[477], 1.0f);
  EXPECT_FLOAT_EQ(bank.back()[472], 4.0f / 9.0f);
}

TEST(AudioProcessor, MagnitudesMatchTheDiscreteFourierTransform) {
  std::mt19937 rng(3);
  std::normal_distribution<float> normal;
  std::array<float, 1024> frame{};
  for (int i = 0; i < 512; ++i) frame[static_cast<std::size_t>(i)] = normal(rng);
  const std::vector<float> mags = P::magnitudeSpectrum(frame);
  ASSERT_EQ(mags.size(), 513u);
  for (int k : {0, 1, 17, 256, 511, 512}) {
    std::complex<double> sum = 0;
    for (int n = 0; n < 1024; ++n)
      sum += static_cast<double>(frame[static_cast<std::size_t>(n)]) *
             std::polar(1.0, -2 * std::numbers::pi * k * n / 1024);
    EXPECT_NEAR(mags[static_cast<std::size_t>(k)], std::abs(sum), 1e-3 * (1 + std::abs(sum))) << k;
  }
}

TEST(AudioProcessor, AToneLandsInItsMelBandAndMatchesADirectComputation) {
  const std::vector<float> x = tone(16000, 1000, 0.5f);  // 1000 Hz: FFT bin 64
  const std::vector<float> values = P::computeLogMel(x);
  ASSERT_EQ(values.size(), 97u * 128u);
  const auto bank = P::makeMelFilterBank(128, 513, 16000, 125, 7600);
  int expectedBand = 0;
  for (int m = 0; m < 128; ++m)
    if (bank[static_cast<std::size_t>(m)][64] > bank[static_cast<std::size_t>(expectedBand)][64])
      expectedBand = m;
  for (int k = 0; k < 97; k += 12) {
    const float* frame = values.data() + k * 128;
    EXPECT_EQ(std::max_element(frame, frame + 128) - frame, expectedBand) << "frame " << k;
  }

  // Frame 3 computed independently: pre-emphasis, window, DFT magnitudes, filters, ln.
  const auto w = P::hannWindow();
  const std::size_t s = 3 * 160;
  std::vector<double> buffer(512);
  buffer[0] = x[s] * 0.03 * w[0];
  for (std::size_t i = 1; i < 512; ++i) buffer[i] = w[i] * (x[s + i] - 0.97 * x[s + i - 1]);
  for (int m : {0, expectedBand - 1, expectedBand, 127}) {
    double energy = 0;
    for (int j = 0; j < 513; ++j) {
      const double weight = bank[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)];
      if (weight == 0) continue;
      std::complex<double> sum = 0;
      for (int n = 0; n < 512; ++n)
        sum += buffer[static_cast<std::size_t>(n)] * std::polar(1.0, -2 * std::numbers::pi * j * n / 1024);
      energy += weight * std::abs(sum);
    }
    const double expected = energy <= 1e-5 ? P::kLogFloor : std::log(energy);
    EXPECT_NEAR(values[3 * 128 + static_cast<std::size_t>(m)], expected, 2e-3) << "band " << m;
  }
}

TEST(AudioProcessor, ANaNSamplePoisonsOnlyTheFramesThatHoldIt) {
  std::vector<float> x = tone(4000, 300, 0.2f);
  x[1000] = std::numeric_limits<float>::quiet_NaN();
  const AudioFeatures f = P::processSamples(x, 30);
  const std::int64_t frames = f.features.size(1);
  for (std::int64_t k = 0; k < frames; ++k) {
    const bool holds = 160 * k <= 1000 && 1000 <= 160 * k + 511;
    const at::Tensor row = f.features[0][k];
    if (holds) {
      EXPECT_TRUE(at::isnan(row).all().item<bool>()) << k;
    } else {
      EXPECT_TRUE(at::isfinite(row).all().item<bool>()) << k;
    }
  }
}

}  // namespace
}  // namespace tessary::gemma4
