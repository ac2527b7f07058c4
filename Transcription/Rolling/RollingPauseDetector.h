// The pause detector that rolling dictation feeds alongside the live recogniser.
#pragma once

#include <span>
#include <vector>

namespace tessary {

class RollingPauseDetector {
 public:
  virtual ~RollingPauseDetector() = default;

  // Feeds the next 16 kHz mono samples of the stream and returns the times
  // (seconds from the start of the stream) at which speech ended within the
  // audio it could process in this call; usually empty. May throw.
  virtual std::vector<double> pauses(std::span<const float> samples) = 0;
};

}  // namespace tessary
