// Putting dictated text into another application's focused field: through
// accessibility with the clipboard as fallback (`TextInserter`), the keys of
// live typing (`DesktopKeySink`), and the one-shot paste that leaves the
// user's clipboard as it was (`PasteOnce`). Main thread (the clipboard is
// served by this process's event loop).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "App/Dictation/StreamingTextInserter.h"
#include "Platform/Qt/Clipboard/SystemClipboard.h"

namespace tessary::dictation {

enum class InsertOutcome { inserted, clipboardFallback };

// Accessibility is on and synthetic input reaches the display.
bool accessibilityTrusted();

struct TextInserter {
  InsertOutcome insert(const std::string& text) const;
};

class DesktopKeySink : public KeySink {
 public:
  bool postBackspace() override;
  bool postText(const std::string& text) override;
};

namespace PasteOnce {

platform::clipboard::ClipboardSnapshot snapshot();
// Ctrl+V, or Ctrl+Shift+V for a terminal; true when the keys were posted.
bool postPasteKeystroke(bool terminal);
void restore(const platform::clipboard::ClipboardSnapshot& snapshot);

// The paste at Stop: the text goes on the clipboard (marked transient), the
// paste keys are posted, and the user's clipboard comes back once
// `fieldShowsText` sees the text arrive, or after `giveUpAfter` — and only
// while the clipboard still holds our text (a copy the user made meanwhile
// stays). A failed paste restores at once. True when the keys were posted.
bool pasteText(const std::string& text, bool terminal, const std::function<bool()>& fieldShowsText,
               std::chrono::milliseconds giveUpAfter = std::chrono::seconds(5));

}  // namespace PasteOnce

}  // namespace tessary::dictation
