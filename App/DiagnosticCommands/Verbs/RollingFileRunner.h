// The runner of the rolling verbs: a decoded recording played into rolling
// dictation in 2560-sample chunks, paced against the clock at a chosen speed,
// with what rolling dictation does and when written on standard error. The
// verbs print the result; the runner takes no resource lease.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Dictation/DictationProcessor.h"
#include "Core/Domain/PCM.h"
#include "Transcription/Rolling/RollingDictation.h"
#include "Transcription/Rolling/RollingResult.h"

namespace tessary::headless {

// What one run uses, with the recognizer and re-hear languages already bound.
struct RollingRunServices {
  std::function<std::shared_ptr<RollingLiveRecognizer>()> startRecognizer;
  std::function<std::shared_ptr<RollingPauseDetector>()> startPauseDetector;
  RollingDictation::Rehear rehear;
  std::function<dictation::DictationResult(const std::string& text, const std::string& mode)> process;
  // The shared engine prepares for dictation with the mode's warm-up request.
  std::function<void(const std::optional<VoiceCleanupRequest>&)> prepareForDictation;
  std::function<void()> warm;
};

// 1 s, or 1e9 s (never warm) when the variable holds exactly "1".
double rollingWarmInterval(const char* noWarm);

// Throws what the recognizer, the pause detector or rolling dictation throw.
RollingResult playRollingFile(const std::string& mode, bool appStart, const PCMBuffer& audio, double speed,
                              const RollingRunServices& services);

}  // namespace tessary::headless
