#include "Gemma4/Media/Gemma4ImageProcessor.h"

#include <cmath>

#include "Gemma4/Media/FFmpegMedia.h"

namespace tessary::gemma4 {

RGBImage Gemma4CGImageLoader::load(const std::filesystem::path& file) {
  auto image = media::decodePicture(file);
  if (!image) throw ImageProcessingError::cannotLoadImage(file.string());
  return std::move(*image);
}

Gemma4ImageProcessor::Size Gemma4ImageProcessor::targetSize(std::int64_t width, std::int64_t height,
                                                           std::int64_t maxSoftTokens, std::int64_t patchSize,
                                                           std::int64_t poolingKernelSize) {
  const std::int64_t step = patchSize * poolingKernelSize;
  const std::int64_t maxPatches = maxSoftTokens * poolingKernelSize * poolingKernelSize;
  // The three float steps are single precision on purpose: the sizes must
  // match those the model was trained with.
  const auto limit = static_cast<std::int64_t>(2.0f * static_cast<float>(height));
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  Size best{step, step};
  std::int64_t bestArea = 0;
  for (std::int64_t c = step; c <= limit; c += step) {
    const std::int64_t cw =
        static_cast<std::int64_t>(std::round(aspect * static_cast<float>(c) / static_cast<float>(step))) * step;
    if (cw < step) continue;
    if ((cw / patchSize) * (c / patchSize) > maxPatches) continue;
    if (cw * c > bestArea) {
      best = Size{cw, c};
      bestArea = cw * c;
    }
  }
  return best;
}

FloatArray Gemma4ImageProcessor::processImage(const std::filesystem::path& file, int maxSoftTokens, int patchSize,
                                              int poolingKernelSize) {
  return processImage(Gemma4CGImageLoader::load(file), maxSoftTokens, patchSize, poolingKernelSize);
}

FloatArray Gemma4ImageProcessor::processImage(const RGBImage& image, int maxSoftTokens, int patchSize,
                                              int poolingKernelSize) {
  const auto size = targetSize(image.width, image.height, maxSoftTokens, patchSize, poolingKernelSize);
  const auto scaled = media::resized(image, static_cast<int>(size.width), static_cast<int>(size.height));
  if (!scaled) throw ImageProcessingError::processingFailed();
  const std::size_t pixels = static_cast<std::size_t>(size.width * size.height);
  FloatArray out{{1, 3, size.height, size.width}, std::vector<float>(pixels * 3)};
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c) out.values[c * pixels + i] = scaled->rgb[i * 3 + c] / 255.0f;
  return out;
}

}  // namespace tessary::gemma4
