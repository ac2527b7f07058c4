#include "Gemma4/Audio/AudioProcessor.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/abs.h>
#include <ATen/ops/fft_rfft.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/full_like.h>
#include <ATen/ops/log.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Audio/AudioFileReader.h"

namespace tessary::gemma4 {
namespace {

using Processor = Gemma4AudioProcessor;

// One step below the float nearest 2*pi, as the window has always been built.
constexpr float kTwoPi = 6.283185f;
constexpr float kPreEmphasis = 0.97f;
constexpr float kFirstSampleScale = 0.029999971f;  // 1 - 0.97 in float

float hzToMel(float hz) {
  return 2595.0f * std::log10(1.0f + hz / 700.0f);
}
float melToHz(float mel) {
  return 700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f);
}

// Magnitudes [frames, 513] of the framed buffers [frames, 1024].
at::Tensor magnitudes(const at::Tensor& frames) {
  return at::abs(at::fft_rfft(frames, Processor::kFftSize, -1));
}

}  // namespace

std::int64_t Processor::frameCount(std::int64_t sampleCount) {
  if (sampleCount < kFrameLength + 1) return 1;
  return (sampleCount - (kFrameLength + 1)) / kHopLength + 1;
}

std::int64_t Processor::numTokens(std::int64_t frames) {
  const std::int64_t afterTwo = std::max<std::int64_t>(frames - 1, 0) / 2 / 2;
  return std::min<std::int64_t>(afterTwo, kMaxTokens - 1) + 1;
}

std::array<float, Processor::kFrameLength> Processor::hannWindow() {
  std::array<float, kFrameLength> w{};
  constexpr float step = 1.0f / static_cast<float>(kFrameLength);
  for (int k = 0; k < kFrameLength; ++k) {
    const float angle = static_cast<float>(k) * kTwoPi;
    w[static_cast<std::size_t>(k)] = 0.5f * (1.0f - std::cos(angle * step));
  }
  return w;
}

std::vector<std::vector<float>> Processor::makeMelFilterBank(int filters, int bins, float sampleRate,
                                                             float lowHz, float highHz) {
  const float melLow = hzToMel(lowHz);
  const float melHigh = hzToMel(highHz);
  const int points = filters + 2;
  const auto fftSize = static_cast<float>((bins - 1) * 2);
  std::vector<int> edges(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) {
    const float mel = melLow + (melHigh - melLow) * static_cast<float>(i) / static_cast<float>(points - 1);
    edges[static_cast<std::size_t>(i)] = static_cast<int>(std::round(melToHz(mel) * fftSize / sampleRate));
  }
  std::vector<std::vector<float>> bank(static_cast<std::size_t>(filters),
                                       std::vector<float>(static_cast<std::size_t>(bins), 0.0f));
  for (int m = 0; m < filters; ++m) {
    const int b0 = edges[static_cast<std::size_t>(m)];
    const int b1 = edges[static_cast<std::size_t>(m) + 1];
    const int b2 = edges[static_cast<std::size_t>(m) + 2];
    auto& row = bank[static_cast<std::size_t>(m)];
    for (int j = std::max(b0, 0); j < std::min(b1, bins); ++j) {
      row[static_cast<std::size_t>(j)] = static_cast<float>(j - b0) / static_cast<float>(b1 - b0);
    }
    for (int j = std::max(b1, 0); j < std::min(b2, bins); ++j) {
      row[static_cast<std::size_t>(j)] = static_cast<float>(b2 - j) / static_cast<float>(b2 - b1);
    }
  }
  return bank;
}

std::vector<float> Processor::magnitudeSpectrum(std::span<const float, kFftSize> frame) {
  const at::Tensor buffer =
      at::from_blob(const_cast<float*>(frame.data()), {1, kFftSize}, at::kFloat).clone();
  const at::Tensor result = magnitudes(buffer).contiguous();
  const float* p = result.data_ptr<float>();
  return std::vector<float>(p, p + kBins);
}

std::vector<float> Processor::computeLogMel(std::span<const float> x) {
  const auto n = static_cast<std::int64_t>(x.size());
  if (n < kFrameLength + 1) return std::vector<float>(kMelBands, kLogFloor);

  const std::int64_t frames = frameCount(n);
  const auto window = hannWindow();
  // Pre-emphasis inside each frame, then the window, then zero padding to the FFT size.
  at::Tensor buffers = at::zeros({frames, kFftSize}, at::kFloat);
  float* b = buffers.data_ptr<float>();
  for (std::int64_t k = 0; k < frames; ++k) {
    const float* s = x.data() + k * kHopLength;
    float* row = b + k * kFftSize;
    row[0] = s[0] * kFirstSampleScale * window[0];
    for (int i = 1; i < kFrameLength; ++i) {
      row[i] = window[static_cast<std::size_t>(i)] * (s[i] - kPreEmphasis * s[i - 1]);
    }
  }

  const auto bank = makeMelFilterBank(kMelBands, kBins, kSampleRate, kMinFrequency, kMaxFrequency);
  at::Tensor weights = at::zeros({kBins, kMelBands}, at::kFloat);
  float* w = weights.data_ptr<float>();
  for (int m = 0; m < kMelBands; ++m) {
    for (int j = 0; j < kBins; ++j)
      w[j * kMelBands + m] = bank[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)];
  }
  // Magnitudes, not powers; energies at or below the floor clamp, NaN stays NaN.
  const at::Tensor energies = at::matmul(magnitudes(buffers), weights);
  const at::Tensor logMel =
      at::where(energies <= kLogFloorEnergy, at::full_like(energies, kLogFloor), at::log(energies))
          .contiguous();
  const float* p = logMel.data_ptr<float>();
  return std::vector<float>(p, p + logMel.numel());
}

std::vector<float> Processor::loadAudioPCM(const std::filesystem::path& url) {
  return readAudioFile16kMono(url);
}

Processor::AudioFeatures Processor::processSamples(std::span<const float> samples, float maxDurationSeconds) {
  if (!std::isfinite(maxDurationSeconds) || maxDurationSeconds < 0) {
    throw TessaryError::invalidInput(
        "the longest audio duration must be a finite, non-negative number of seconds");
  }
  const float product = maxDurationSeconds * static_cast<float>(kSampleRate);
  const std::int64_t limit = product >= static_cast<float>(kMaxSamples)
                                 ? kMaxSamples
                                 : static_cast<std::int64_t>(std::floor(product));
  const std::size_t kept = std::min(samples.size(), static_cast<std::size_t>(limit));
  std::vector<float> values = computeLogMel(samples.first(kept));
  const auto frames = static_cast<std::int64_t>(values.size()) / kMelBands;

  AudioFeatures result;
  result.features = at::from_blob(values.data(), {1, frames, kMelBands}, at::kFloat).clone();
  result.mask = at::zeros({1, frames}, at::kBool);
  result.numTokens = numTokens(frames);
  result.durationSeconds = static_cast<float>(kept) / static_cast<float>(kSampleRate);
  return result;
}

Processor::AudioFeatures Processor::processAudio(const std::filesystem::path& url, float maxDurationSeconds) {
  if (!std::isfinite(maxDurationSeconds) || maxDurationSeconds < 0) {
    throw TessaryError::invalidInput(
        "the longest audio duration must be a finite, non-negative number of seconds");
  }
  const std::vector<float> samples = loadAudioPCM(url);
  return processSamples(samples, maxDurationSeconds);
}

}  // namespace tessary::gemma4
