#include "Transcription/Diarizer/SpeechRegions.h"

#include <algorithm>
#include <cmath>

namespace tessary::diarizer {

namespace {

// Long recordings go to the detector a slice at a time, so it never holds a
// second copy of the whole buffer.
constexpr double kSliceSeconds = 60;

float percentile(std::vector<float> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

}  // namespace

float speechThreshold(std::span<const float> samples, const SegmentationSettings& settings, int sampleRate) {
  const auto window =
      std::max<std::size_t>(1, static_cast<std::size_t>(settings.levelWindowSeconds * sampleRate));
  std::vector<float> levels;
  levels.reserve(samples.size() / window + 1);
  for (std::size_t start = 0; start < samples.size(); start += window) {
    const std::size_t end = std::min(samples.size(), start + window);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    levels.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(end - start))));
  }
  constexpr double kQuietest = 1e-5;
  const double noise = std::max<double>(kQuietest, percentile(levels, 0.1));
  const double speech = std::max<double>(kQuietest, percentile(levels, 0.95));
  const double noiseDb = 20 * std::log10(noise);
  const double speechDb = 20 * std::log10(speech);
  const double threshold = std::pow(10.0, (noiseDb + settings.relativeThreshold * (speechDb - noiseDb)) / 20);
  return static_cast<float>(std::max(settings.absoluteFloor, threshold));
}

std::vector<UtteranceBoundary> speechRegions(std::span<const float> samples,
                                             const SegmentationSettings& settings, int sampleRate) {
  const VAD detector(speechThreshold(samples, settings, sampleRate), settings.hangoverSeconds,
                     settings.levelWindowSeconds, 0);
  const auto sliceLength = static_cast<std::size_t>(kSliceSeconds * sampleRate);
  std::vector<UtteranceBoundary> regions;
  for (std::size_t start = 0; start < samples.size(); start += sliceLength) {
    const std::size_t end = std::min(samples.size(), start + sliceLength);
    PCMChunk chunk{{samples.begin() + static_cast<std::ptrdiff_t>(start),
                    samples.begin() + static_cast<std::ptrdiff_t>(end)},
                   AudioFormat{sampleRate, 1},
                   static_cast<double>(start) / sampleRate,
                   ChunkSource::mixed};
    const double sliceStart = chunk.timestamp;
    for (const UtteranceBoundary& found : detector.boundaries({std::move(chunk)})) {
      // A region cut by the slice border continues across it.
      if (!regions.empty() && found.start - regions.back().end < settings.hangoverSeconds &&
          found.start <= sliceStart + settings.levelWindowSeconds) {
        regions.back().end = found.end;
      } else {
        regions.push_back(found);
      }
    }
  }
  std::erase_if(regions,
                [&](const UtteranceBoundary& r) { return r.duration() < settings.minimumSpeechSeconds; });
  return regions;
}

}  // namespace tessary::diarizer
