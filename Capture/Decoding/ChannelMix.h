// The per-frame mean of interleaved channels, shared by the converter and the
// equal-rate path of the decoder.
#pragma once

#include <cstddef>
#include <span>

namespace tessary {

// Writes the mean of each whole frame of `interleaved` (with `channels` >= 1
// channels) to `mono`, which must hold one value per frame. Sums are taken in
// float and scaled by the float reciprocal of the channel count.
inline void averageChannels(std::span<const float> interleaved, int channels, float* mono) {
  const auto count = static_cast<std::size_t>(channels);
  const std::size_t frames = interleaved.size() / count;
  const float scale = 1.0f / static_cast<float>(channels);
  const float* frame = interleaved.data();
  for (std::size_t f = 0; f < frames; ++f, frame += count) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < count; ++c) sum += frame[c];
    mono[f] = sum * scale;
  }
}

}  // namespace tessary
