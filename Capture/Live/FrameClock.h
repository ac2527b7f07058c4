// Chunk timestamps that count samples, not wall time: each chunk starts where
// the previous one on the same stream ended, however late it arrives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Core/Domain/PCM.h"

namespace tessary {

class FrameClock {
 public:
  // Seconds of the first of `sampleCount` new samples; the count moves on by them.
  double advance(std::size_t sampleCount) {
    std::int64_t first;
    {
      std::lock_guard lock(mutex_);
      first = frames_;
      frames_ += static_cast<std::int64_t>(sampleCount);
    }
    return static_cast<double>(first) / sampleRate_;
  }

 private:
  std::mutex mutex_;
  const double sampleRate_ = std::max(1.0, static_cast<double>(AudioFormat::pcm16kMono().sampleRate));
  std::int64_t frames_ = 0;
};

}  // namespace tessary
