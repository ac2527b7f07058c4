// The delegate's rolling dictation over this desktop: the "dictation.rolling"
// preference, the unified speech model's live recogniser and re-hear (the
// same speech toolkit the streamed road transcribes with), the energy pause
// detector, the accessibility replacer with live typing through XTest, and
// the process's one language engine for the cleanup. The microphone is the
// streamed road's: the delegate hands the metered stream over.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "App/Dictation/Desktop/LiveDesktop.h"
#include "App/Dictation/Desktop/TextInsertion.h"
#include "App/MeetingLifecycle/RollingDictationServices.h"

namespace tessary {
class UnifiedTranscriber;
}

namespace tessary::window {

class WindowRollingServices final : public lifecycle::RollingDictationServices {
 public:
  WindowRollingServices();
  ~WindowRollingServices() override;

  bool rollingEnabled() override;
  std::string modeName(const std::string& target) override;
  bool routesToUnifiedEngine(const std::string& language) override;
  dictation::SafeTextReplacer::LiveStart captureLiveStart() override;
  std::optional<int> frontPid() override;
  dictation::StreamingTextInserter& inserter() override { return inserter_; }
  dictation::RollingDesktop& desktop() override { return desktop_; }
  void routeEngineLog(std::function<void(const std::string&)> log) override;
  void prepareForDictation(const std::optional<VoiceCleanupRequest>& request) override;
  void warm() override;
  std::shared_ptr<RollingLiveRecognizer> startRecognizer(const std::string& language) override;
  std::shared_ptr<RollingPauseDetector> startPauseDetector() override;
  std::vector<RollingWord> rehear(std::vector<float> samples, double start, const std::string& language) override;
  dictation::DictationResult process(const std::string& text, const std::string& mode) override;

 private:
  std::shared_ptr<UnifiedTranscriber> transcriber(const std::string& language);

  dictation::DesktopKeySink keys_;
  dictation::StreamingTextInserter inserter_;
  dictation::LiveDesktop desktop_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<UnifiedTranscriber>> transcribers_;
};

}  // namespace tessary::window
