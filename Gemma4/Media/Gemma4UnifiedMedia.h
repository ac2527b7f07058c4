// Inputs of the unified multimodal model: a picture as a padded list of
// square patches with (column, row) positions, a clip as such records per
// frame, and sound as frames of raw samples.
#pragma once

#include <filesystem>
#include <vector>

#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/Media/MediaArrays.h"

namespace tessary::gemma4 {

struct ProcessedImage {
  FloatArray patches;       // [maxPatches, patchDim]; rows from validPatches on are zero
  Int32Array positionIds;   // [maxPatches, 2]: (column, row), (-1, -1) for padding
  std::int64_t validPatches = 0;
};
using ProcessedVideoFrame = ProcessedImage;

struct ProcessedVideo {
  std::vector<ProcessedVideoFrame> frames;
  std::vector<double> timestamps;
  float sourceFPS = 24;
};

struct ProcessedAudio {
  FloatArray features;            // [1, numTokens, samplesPerToken]
  MediaArray<bool> mask;          // [1, numTokens], all true
  std::int64_t numTokens = 0;
  float durationSeconds = 0;
};

struct Gemma4UnifiedImageProcessor {
  Gemma4UnifiedImageProcessor() = delete;

  static constexpr float imageMean[3] = {0, 0, 0};
  static constexpr float imageStd[3] = {1, 1, 1};

  struct Grid {
    std::int64_t width = 0, height = 0;  // pixels, whole model patches
    bool operator==(const Grid&) const = default;
  };
  static Grid targetSize(std::int64_t width, std::int64_t height, const Gemma4UnifiedVisionConfig& config);

  static ProcessedImage processImage(const std::filesystem::path& file, const Gemma4UnifiedVisionConfig& config);
  static ProcessedImage processImage(const RGBImage& image, const Gemma4UnifiedVisionConfig& config);
};

struct Gemma4UnifiedVideoProcessor {
  Gemma4UnifiedVideoProcessor() = delete;
  static constexpr int defaultMaxFrames = 32;
  // Each frame is cut against softTokensPerFrame soft tokens.
  static ProcessedVideo processVideo(const std::filesystem::path& file, const Gemma4UnifiedVisionConfig& config,
                                     int softTokensPerFrame, int maxFrames);
};

struct Gemma4UnifiedAudioProcessor {
  Gemma4UnifiedAudioProcessor() = delete;
  static constexpr int sampleRate = 16000;
  // Mono 16 kHz samples from the file, cut to `maxDurationSeconds`.
  static ProcessedAudio processAudio(const std::filesystem::path& file, const Gemma4UnifiedAudioConfig& config,
                                     float maxDurationSeconds);
  static ProcessedAudio processSamples(std::vector<float> samples, const Gemma4UnifiedAudioConfig& config,
                                       float maxDurationSeconds);
};

}  // namespace tessary::gemma4
