// The delegate's rewrites of text in other applications over this desktop:
// the guarded replacer over AT-SPI with its clipboard fallback, and the
// polish in the built-in clean mode by the language engine.
#pragma once

#include "App/MeetingLifecycle/RewriteServices.h"

namespace tessary::window {

class WindowRewriteServices final : public lifecycle::RewriteServices {
 public:
  // The replacer waits while the target pastes from our clipboard, so it
  // runs where the event loop serves it.
  Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                  const std::function<bool()>& isCurrent) override;
  std::optional<Anchor> anchorForTypedText(std::size_t utf16Length) override;
  std::optional<Anchor> captureAnchor() override;
  void copyToClipboard(const std::string& text) override;
  dictation::DictationResult polish(const std::string& text) override;
};

}  // namespace tessary::window
