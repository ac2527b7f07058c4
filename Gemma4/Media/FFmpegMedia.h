// Pictures and video frames read with FFmpeg. Only local files are opened
// (protocol whitelist "file"). Pictures with transparency are laid over
// black; video frames come out upright (the stream's display matrix applied).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "Gemma4/Media/MediaArrays.h"

namespace tessary::gemma4::media {

// What FFmpeg could not do, with its reason.
class MediaReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first picture of the file; none when it cannot be opened or decoded.
std::optional<RGBImage> decodePicture(const std::filesystem::path& file);

// One Lanczos pass to `width` x `height`, stretching; none when the scaler
// cannot be made.
std::optional<RGBImage> resized(const RGBImage& image, int width, int height);

struct VideoInfo {
  double durationSeconds = 0;         // NaN when unknown
  bool hasVideoStream = false;
  std::optional<float> nominalFrameRate;  // of the first video stream
};

// Throws MediaReadError when the file cannot be opened.
VideoInfo probeVideo(const std::filesystem::path& file);

// The decoded frame nearest `seconds` within half a second either side.
// Throws MediaReadError when there is none or no video stream.
RGBImage frameAt(const std::filesystem::path& file, double seconds);

}  // namespace tessary::gemma4::media
