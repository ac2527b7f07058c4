// A video clip as a short stack of still frames for the vision tower: at
// most one frame a second of the first minute, each through the image
// processor, padded to one size.
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Gemma4/Media/MediaArrays.h"

namespace tessary::gemma4 {

class VideoProcessingError : public std::exception {
 public:
  enum class Case { invalidVideo, noFramesExtracted };

  static VideoProcessingError invalidVideo(const std::string& reason) {
    return {Case::invalidVideo, "Video invalide: " + reason};
  }
  static VideoProcessingError noFramesExtracted() {
    return {Case::noFramesExtracted, "Aucune frame extraite de la video"};
  }

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  VideoProcessingError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

struct VideoFrames {
  FloatArray pixelValues;  // [frameCount, 3, H, W]
  int frameCount = 0;
  int softTokensPerFrame = 0;
  int totalTokens = 0;
  std::vector<double> timestamps;
  float sourceFPS = 24;
};

struct Gemma4VideoProcessor {
  Gemma4VideoProcessor() = delete;

  static constexpr double maxVideoDurationSeconds = 60.0;
  static constexpr int defaultSoftTokensPerFrame = 70;
  static constexpr int defaultMaxFrames = 32;
  static constexpr const char* kInvalidDuration = "Duree video invalide";

  // The frame times of a clip of `durationSeconds`: at most one a second of
  // the first minute, the first at 0 and the last just before the end; one
  // in the middle of a short clip or with a limit of one.
  static std::vector<double> frameTimes(double durationSeconds, int maxFrames);
  // A time as it is asked of the decoder: whole units of 1/600 s.
  static double onTimescale(double seconds);

  static VideoFrames processVideo(const std::filesystem::path& file, int maxFrames, int softTokensPerFrame);
  static std::string formatTimestamp(double seconds);
};

}  // namespace tessary::gemma4
