// What the delegate's rolling dictation asks of the services around it: the
// choice of the road, the start anchor in the target field, the session's
// inserter and desktop, the live recogniser, the pause detector, the re-hear,
// the cleanup and the language engine's warm-up. Calls may block; the
// delegate makes them off the main thread, one at a time per dictation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Dictation/DictationProcessor.h"
#include "App/Dictation/Desktop/RollingDictationSession.h"
#include "Transcription/Rolling/RollingLiveRecognizer.h"
#include "Transcription/Rolling/RollingPauseDetector.h"
#include "Transcription/Rolling/RollingWord.h"

namespace tessary::lifecycle {

class RollingDictationServices {
 public:
  virtual ~RollingDictationServices() = default;
  // "dictation.rolling": on unless stored as a Boolean false.
  virtual bool rollingEnabled() = 0;
  // The mode name the target application dictates in.
  virtual std::string modeName(const std::string& target) = 0;
  // Whether the language is handled by the unified speech engine.
  virtual bool routesToUnifiedEngine(const std::string& language) = 0;
  // The caret in the focused field of the front application.
  virtual dictation::SafeTextReplacer::LiveStart captureLiveStart() = 0;
  virtual std::optional<int> frontPid() = 0;
  // The delegate's one live inserter, and what the session writes through.
  virtual dictation::StreamingTextInserter& inserter() = 0;
  virtual dictation::RollingDesktop& desktop() = 0;
  // The language engine's diagnostics go to `log` from now on.
  virtual void routeEngineLog(std::function<void(const std::string&)> log) = 0;
  // The shared language engine prepares for this mode's cleanup (no seed when absent).
  virtual void prepareForDictation(const std::optional<VoiceCleanupRequest>& request) = 0;
  virtual void warm() = 0;
  // Throw when the speech model cannot run.
  virtual std::shared_ptr<RollingLiveRecognizer> startRecognizer(const std::string& language) = 0;
  virtual std::shared_ptr<RollingPauseDetector> startPauseDetector() = 0;
  virtual std::vector<RollingWord> rehear(std::vector<float> samples, double start, const std::string& language) = 0;
  virtual dictation::DictationResult process(const std::string& text, const std::string& mode) = 0;
};

}  // namespace tessary::lifecycle
