// Stand-ins for the live recogniser and the pause detector of rolling
// dictation: the tests' words come from the re-hear alone.
#pragma once

#include "Transcription/Rolling/RollingLiveRecognizer.h"
#include "Transcription/Rolling/RollingPauseDetector.h"

namespace tessary::headless {

class SilentRecognizer final : public RollingLiveRecognizer {
 public:
  std::vector<RollingWord> append(std::span<const float>) override { return {}; }
  std::vector<RollingWord> finish() override { return {}; }
};

class NoPauses final : public RollingPauseDetector {
 public:
  std::vector<double> pauses(std::span<const float>) override { return {}; }
};

}  // namespace tessary::headless
