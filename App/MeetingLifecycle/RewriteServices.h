// What the delegate's rewrites of text in another application ask of the
// desktop: the guarded replacer, the anchors it works on, the clipboard and
// the cleanup in the built-in clean mode. `replace` and the anchor reads
// block while the target answers; the delegate makes them off the main
// thread. The clipboard is written on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "App/Dictation/DictationProcessor.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"

namespace tessary::lifecycle {

class RewriteServices {
 public:
  using Anchor = dictation::SafeTextReplacer::Anchor;
  using Applied = dictation::SafeTextReplacer::Applied;

  virtual ~RewriteServices() = default;
  // Replaces `expected` at the anchor by `replacement` only while the target
  // still holds it and `isCurrent` answers true; what it cannot place it
  // copies, and says so.
  virtual Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                          const std::function<bool()>& isCurrent) = 0;
  // The range of the last `utf16Length` units before the caret of the
  // focused field; none when unreadable, 0 or this application is in front.
  virtual std::optional<Anchor> anchorForTypedText(std::size_t utf16Length) = 0;
  // The focused field's selected range, for the command.
  virtual std::optional<Anchor> captureAnchor() = 0;
  // Clears the clipboard, then puts `text` on it as plain text.
  virtual void copyToClipboard(const std::string& text) = 0;
  // The cleanup of `text` in the built-in clean mode.
  virtual dictation::DictationResult polish(const std::string& text) = 0;
};

}  // namespace tessary::lifecycle
