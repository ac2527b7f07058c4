// The rolling session's desktop: the accessibility replacer, the front
// application of the X display and the one-shot paste.
#pragma once

#include "App/Dictation/Desktop/RollingDictationSession.h"

namespace tessary::dictation {

class LiveDesktop : public RollingDesktop {
 public:
  // `typingContext` tells whether typing may reach the target now.
  explicit LiveDesktop(std::function<TypingContext()> typingContext = [] { return TypingContext{.headless = true}; });

  std::optional<std::string> rewriteLive(const std::string& typed, const std::string& target,
                                         const SafeTextReplacer::Anchor& anchor) override;
  SafeTextReplacer::SentenceSwap replaceSentence(const SafeTextReplacer::SentenceSpan& span,
                                                 const SafeTextReplacer::Anchor& anchor, const std::string& typed,
                                                 const std::string& spliced) override;
  bool caretIsAt(const SafeTextReplacer::Anchor& anchor, long length) override;
  bool putCaret(const SafeTextReplacer::Anchor& anchor, long offset) override;
  std::optional<int> frontPid() override;
  bool ownAppIsFrontmost() override;
  bool processRuns(int pid) override;
  void activate(int pid) override;
  bool typingAllowed() override;
  bool pasteAtStop(const std::string& text, bool terminal) override;
  void sleep(std::chrono::milliseconds duration) override;

 private:
  std::function<TypingContext()> typingContext_;
};

}  // namespace tessary::dictation
