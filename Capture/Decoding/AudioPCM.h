// The small conversions every capture path shares to reach the system's one
// audio form: 32-bit float, one channel, 16000 samples per second. A buffer is
// a `PCMBuffer`: float samples, interleaved frame by frame, with its format.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Capture/Decoding/AudioConverter.h"
#include "Core/Domain/PCM.h"

namespace tessary::AudioPCM {

// 16 kHz mono float: `AudioFormat::pcm16kMono()`.
constexpr AudioFormat canonicalFormat() {
  return AudioFormat::pcm16kMono();
}

// Output frames made room for when `frames` input frames are converted from
// `inputRate` to `targetRate`: the ratio times the frames, truncated, plus
// 1024. The ratio is 1 when the input rate is not positive.
std::size_t outputCapacity(std::size_t frames, int inputRate, int targetRate);

// `source` converted to `target` with `converter`, which must convert from
// the buffer's format to `target` and be the same object for every buffer of
// one stream (it keeps the resampler's history). Mono samples for a mono
// target. Empty on any failure, including a converter for other formats.
std::vector<float> convert(const PCMBuffer& source, AudioFormat target, AudioConverter& converter);

// The buffer as mono samples: as they are for one channel, otherwise the
// per-frame mean of all channels. Empty for a buffer without whole frames.
std::vector<float> floatChannelData(const PCMBuffer& buffer);

// A buffer of `format` holding `samples` (interleaved). A trailing partial
// frame is dropped; absent when not even one frame fits or the rate is not
// positive. A channel count below 1 counts as 1.
std::optional<PCMBuffer> buffer(std::span<const float> samples, AudioFormat format);

}  // namespace tessary::AudioPCM
