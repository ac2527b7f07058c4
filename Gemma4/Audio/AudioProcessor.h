// Turns a recording into the audio tower's input: 16 kHz mono samples cut to
// at most 30 seconds, 128-band log-mel frames every 10 ms, an all-false
// padding mask and the number of soft tokens the tower will produce.
#pragma once

#include <ATen/core/Tensor.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tessary::gemma4 {

struct Gemma4AudioProcessor {
  Gemma4AudioProcessor() = delete;

  struct AudioFeatures {
    at::Tensor features;  // float32 [1, T, 128], frame-major
    at::Tensor mask;      // bool [1, T], true = padding (always all false here)
    std::int64_t numTokens = 0;
    float durationSeconds = 0;
  };

  static constexpr int kSampleRate = 16000;
  static constexpr std::int64_t kMaxSamples = 480000;
  static constexpr int kFrameLength = 512;
  static constexpr int kHopLength = 160;
  static constexpr int kFftSize = 1024;
  static constexpr int kBins = kFftSize / 2 + 1;
  static constexpr int kMelBands = 128;
  static constexpr float kMinFrequency = 125.0f;
  static constexpr float kMaxFrequency = 7600.0f;
  static constexpr float kLogFloorEnergy = 1e-5f;
  static constexpr float kLogFloor = -11.512925f;  // ln(1e-5)
  static constexpr std::int64_t kMaxTokens = 750;

  // Reads the file (loadAudioPCM) and extracts its features. Throws what
  // loadAudioPCM throws, and TessaryError::invalidInput for a negative or
  // non-finite `maxDurationSeconds`.
  static AudioFeatures processAudio(const std::filesystem::path& url, float maxDurationSeconds);
  // The same from samples already at 16 kHz mono.
  static AudioFeatures processSamples(std::span<const float> samples, float maxDurationSeconds);

  // 16 kHz mono float samples of a WAV file (AudioFileReader.h).
  static std::vector<float> loadAudioPCM(const std::filesystem::path& url);

  // T x 128 values, frame-major; one floor frame below 513 samples.
  static std::vector<float> computeLogMel(std::span<const float> samples);
  static std::int64_t frameCount(std::int64_t sampleCount);
  // The tower's output length for `frames` log-mel frames, capped at 750.
  static std::int64_t numTokens(std::int64_t frames);

  // [filters][bins] triangular HTK-mel weights, not area-normalised.
  static std::vector<std::vector<float>> makeMelFilterBank(int filters, int bins, float sampleRate,
                                                           float lowHz, float highHz);
  // The periodic Hann window of the frame length.
  static std::array<float, kFrameLength> hannWindow();
  // |X_k| of the unnormalised 1024-point DFT of `frame`, k = 0..512.
  static std::vector<float> magnitudeSpectrum(std::span<const float, kFftSize> frame);
};

using AudioFeatures = Gemma4AudioProcessor::AudioFeatures;

}  // namespace tessary::gemma4
