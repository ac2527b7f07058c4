// A picture as the vision input of a Gemma 4 model: resized to a grid of
// whole patch multiples under a soft-token budget, and split into red,
// green and blue planes scaled to [0, 1].
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "Gemma4/Media/MediaArrays.h"

namespace tessary::gemma4 {

class ImageProcessingError : public std::exception {
 public:
  enum class Case { cannotLoadImage, processingFailed };

  static ImageProcessingError cannotLoadImage(const std::string& path) {
    return {Case::cannotLoadImage, "Impossible de charger l'image: " + path};
  }
  static ImageProcessingError processingFailed() { return {Case::processingFailed, "Echec du traitement de l'image"}; }

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  ImageProcessingError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

struct Gemma4CGImageLoader {
  Gemma4CGImageLoader() = delete;
  // Throws cannotLoadImage with the file's path.
  static RGBImage load(const std::filesystem::path& file);
};

struct Gemma4ImageProcessor {
  Gemma4ImageProcessor() = delete;

  struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const Size&) const = default;
  };

  // The largest grid-aligned size within the budget, at most twice the
  // picture's height, keeping its aspect as closely as the grid allows.
  static Size targetSize(std::int64_t width, std::int64_t height, std::int64_t maxSoftTokens, std::int64_t patchSize,
                         std::int64_t poolingKernelSize);

  // [1, 3, h, w] of byte / 255.
  static FloatArray processImage(const std::filesystem::path& file, int maxSoftTokens, int patchSize,
                                 int poolingKernelSize);
  static FloatArray processImage(const RGBImage& image, int maxSoftTokens, int patchSize, int poolingKernelSize);
};

}  // namespace tessary::gemma4
