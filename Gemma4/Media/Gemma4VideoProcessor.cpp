#include "Gemma4/Media/Gemma4VideoProcessor.h"

#include <algorithm>
#include <cmath>

#include "Gemma4/Media/FFmpegMedia.h"
#include "Gemma4/Media/Gemma4ImageProcessor.h"
#include "Gemma4/Prompt/TimestampLabel.h"

namespace tessary::gemma4 {

std::vector<double> Gemma4VideoProcessor::frameTimes(double durationSeconds, int maxFrames) {
  const double clipped = std::min(durationSeconds, maxVideoDurationSeconds);
  const auto whole = static_cast<int>(clipped);
  const int count = std::min(maxFrames, std::max(1, whole));
  if (count <= 0) return {};
  if (count == 1) return {clipped * 0.5};
  std::vector<double> times;
  for (int i = 0; i < count; ++i)
    times.push_back(std::min(durationSeconds - 0.01, clipped * i / static_cast<double>(count - 1)));
  return times;
}

double Gemma4VideoProcessor::onTimescale(double seconds) { return std::round(seconds * 600) / 600; }

std::string Gemma4VideoProcessor::formatTimestamp(double seconds) { return minutesSecondsLabel(seconds); }

VideoFrames Gemma4VideoProcessor::processVideo(const std::filesystem::path& file, int maxFrames,
                                               int softTokensPerFrame) {
  const auto info = media::probeVideo(file);
  if (!(info.durationSeconds > 0)) throw VideoProcessingError::invalidVideo(kInvalidDuration);
  VideoFrames result;
  result.sourceFPS = info.hasVideoStream && info.nominalFrameRate ? *info.nominalFrameRate : 24.0f;
  result.softTokensPerFrame = softTokensPerFrame;
  result.timestamps = frameTimes(info.durationSeconds, maxFrames);
  if (result.timestamps.empty()) throw VideoProcessingError::noFramesExtracted();

  std::vector<FloatArray> frames;
  for (double t : result.timestamps)
    frames.push_back(Gemma4ImageProcessor::processImage(media::frameAt(file, onTimescale(t)), softTokensPerFrame, 16, 3));

  // Smaller frames are padded with zeros at the bottom and right.
  std::int64_t height = 0, width = 0;
  for (const auto& f : frames) {
    height = std::max(height, f.shape[2]);
    width = std::max(width, f.shape[3]);
  }
  const auto count = static_cast<std::int64_t>(frames.size());
  result.pixelValues = FloatArray{{count, 3, height, width},
                                  std::vector<float>(static_cast<std::size_t>(count * 3 * height * width))};
  for (std::int64_t n = 0; n < count; ++n) {
    const auto& f = frames[static_cast<std::size_t>(n)];
    const auto h = f.shape[2], w = f.shape[3];
    for (std::int64_t c = 0; c < 3; ++c)
      for (std::int64_t y = 0; y < h; ++y)
        std::copy_n(f.values.begin() + ((c * h + y) * w), w,
                    result.pixelValues.values.begin() + (((n * 3 + c) * height + y) * width));
  }
  result.frameCount = static_cast<int>(count);
  result.totalTokens = result.frameCount * softTokensPerFrame;
  return result;
}

}  // namespace tessary::gemma4
