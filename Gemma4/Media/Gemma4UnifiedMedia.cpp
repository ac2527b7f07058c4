#include "Gemma4/Media/Gemma4UnifiedMedia.h"

#include <algorithm>
#include <cmath>

#include "Capture/Decoding/FileDecoding.h"
#include "Gemma4/Media/FFmpegMedia.h"
#include "Gemma4/Media/Gemma4ImageProcessor.h"
#include "Gemma4/Media/Gemma4VideoProcessor.h"

namespace tessary::gemma4 {

Gemma4UnifiedImageProcessor::Grid Gemma4UnifiedImageProcessor::targetSize(std::int64_t width, std::int64_t height,
                                                                         const Gemma4UnifiedVisionConfig& config) {
  const std::int64_t d = config.modelPatchSize, e = config.patchSize, n = config.numSoftTokens;
  const std::int64_t c = config.maxPatches();
  // Single-precision steps, as the model was trained with.
  const float scale = std::sqrt(static_cast<float>(c * e * e) / static_cast<float>(width * height));
  const auto rows = static_cast<std::int64_t>(std::floor(scale * static_cast<float>(height) / static_cast<float>(d)));
  const auto cols = static_cast<std::int64_t>(std::floor(scale * static_cast<float>(width) / static_cast<float>(d)));
  std::int64_t h = rows * d, w = cols * d;
  if (h == 0 && w != 0) {
    h = d;
    w = std::min(n * d, d * static_cast<std::int64_t>(std::floor(static_cast<float>(width) / static_cast<float>(height))));
  } else if (w == 0 && h != 0) {
    w = d;
    h = std::min(n * d, d * static_cast<std::int64_t>(std::floor(static_cast<float>(height) / static_cast<float>(width))));
  } else if (w == 0 && h == 0) {
    h = w = d;
  }
  return Grid{w, h};
}

ProcessedImage Gemma4UnifiedImageProcessor::processImage(const std::filesystem::path& file,
                                                         const Gemma4UnifiedVisionConfig& config) {
  return processImage(Gemma4CGImageLoader::load(file), config);
}

ProcessedImage Gemma4UnifiedImageProcessor::processImage(const RGBImage& image, const Gemma4UnifiedVisionConfig& config) {
  const auto grid = targetSize(image.width, image.height, config);
  const auto scaled = media::resized(image, static_cast<int>(grid.width), static_cast<int>(grid.height));
  if (!scaled) throw ImageProcessingError::processingFailed();
  const std::int64_t d = config.modelPatchSize;
  const std::int64_t R = grid.height / d, C = grid.width / d;
  const std::int64_t c = config.maxPatches(), patchDim = config.patchDim();
  const std::int64_t valid = R * C;
  const std::int64_t rows = std::max(c, valid);  // the size rule keeps valid <= c

  ProcessedImage out;
  out.validPatches = valid;
  out.patches = FloatArray{{rows, patchDim}, std::vector<float>(static_cast<std::size_t>(rows * patchDim), 0.0f)};
  out.positionIds = Int32Array{{rows, 2}, std::vector<std::int32_t>(static_cast<std::size_t>(rows * 2), -1)};
  for (std::int64_t r = 0; r < R; ++r)
    for (std::int64_t j = 0; j < C; ++j) {
      const std::int64_t patch = r * C + j;
      float* target = out.patches.values.data() + patch * patchDim;
      // Inside a patch: its pixel rows, then columns, then the three channels.
      for (std::int64_t y = 0; y < d; ++y)
        for (std::int64_t x = 0; x < d; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            const std::size_t source = static_cast<std::size_t>(((r * d + y) * grid.width + (j * d + x)) * 3 + ch);
            *target++ = (scaled->rgb[source] / 255.0f - imageMean[ch]) / imageStd[ch];
          }
      out.positionIds.values[static_cast<std::size_t>(patch * 2)] = static_cast<std::int32_t>(j);
      out.positionIds.values[static_cast<std::size_t>(patch * 2 + 1)] = static_cast<std::int32_t>(r);
    }
  return out;
}

ProcessedVideo Gemma4UnifiedVideoProcessor::processVideo(const std::filesystem::path& file,
                                                         const Gemma4UnifiedVisionConfig& config,
                                                         int softTokensPerFrame, int maxFrames) {
  const auto info = media::probeVideo(file);
  if (!(info.durationSeconds > 0))
    throw VideoProcessingError::invalidVideo(Gemma4VideoProcessor::kInvalidDuration);
  ProcessedVideo out;
  out.sourceFPS = info.nominalFrameRate.value_or(24.0f);
  out.timestamps = Gemma4VideoProcessor::frameTimes(info.durationSeconds, maxFrames);
  auto perFrame = config;
  perFrame.numSoftTokens = softTokensPerFrame;
  for (double t : out.timestamps)
    out.frames.push_back(
        Gemma4UnifiedImageProcessor::processImage(media::frameAt(file, Gemma4VideoProcessor::onTimescale(t)), perFrame));
  return out;
}

ProcessedAudio Gemma4UnifiedAudioProcessor::processAudio(const std::filesystem::path& file,
                                                         const Gemma4UnifiedAudioConfig& config,
                                                         float maxDurationSeconds) {
  std::vector<float> samples;
  for (auto& chunk : AudioPCM::decodeFile(file))
    samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
  return processSamples(std::move(samples), config, maxDurationSeconds);
}

ProcessedAudio Gemma4UnifiedAudioProcessor::processSamples(std::vector<float> samples,
                                                           const Gemma4UnifiedAudioConfig& config,
                                                           float maxDurationSeconds) {
  const auto limit = static_cast<std::int64_t>(maxDurationSeconds * static_cast<float>(sampleRate));
  if (static_cast<std::int64_t>(samples.size()) > limit) samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
  ProcessedAudio out;
  out.durationSeconds = static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
  const auto s = static_cast<std::size_t>(config.audioSamplesPerToken);
  samples.resize(samples.size() + (s - samples.size() % s) % s, 0.0f);
  out.numTokens = static_cast<std::int64_t>(samples.size() / s);
  out.features = FloatArray{{1, out.numTokens, static_cast<std::int64_t>(s)}, std::move(samples)};
  out.mask = MediaArray<bool>{{1, out.numTokens}, std::vector<bool>(static_cast<std::size_t>(out.numTokens), true)};
  return out;
}

}  // namespace tessary::gemma4
