#include "App/Dictation/Desktop/TextInsertion.h"

#include "App/Dictation/Desktop/DesktopWait.h"
#include "Platform/Accessibility/AxElement.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Accessibility/FrontApplication.h"
#include "Platform/Keys/KeySynthesizer.h"
#include "Platform/Permissions/DesktopProbes.h"

namespace tessary::dictation {

namespace ax = platform::ax;
namespace clip = platform::clipboard;
using namespace std::chrono_literals;

bool accessibilityTrusted() {
  return platform::accessibilityEnabled() == platform::ProbeAnswer::yes &&
         platform::syntheticInputAvailable() == platform::ProbeAnswer::yes;
}

InsertOutcome TextInserter::insert(const std::string& text) const {
  if (accessibilityTrusted() && ax::connect()) {
    const auto front = ax::frontApplication();
    const auto element = ax::focusedElement(front ? front->pid : 0);
    if (element && ax::axSetSelectedText(element, text)) return InsertOutcome::inserted;
  }
  clip::clearClipboard();
  clip::setClipboardText(text);
  return InsertOutcome::clipboardFallback;
}

bool DesktopKeySink::postBackspace() { return platform::keys::postBackspace(); }
bool DesktopKeySink::postText(const std::string& text) { return platform::keys::postText(text); }

namespace PasteOnce {

clip::ClipboardSnapshot snapshot() { return clip::snapshotClipboard(); }
bool postPasteKeystroke(bool terminal) { return platform::keys::postPaste(terminal); }
void restore(const clip::ClipboardSnapshot& saved) { clip::restoreClipboard(saved); }

bool pasteText(const std::string& text, bool terminal, const std::function<bool()>& fieldShowsText,
               std::chrono::milliseconds giveUpAfter) {
  const auto saved = snapshot();
  clip::clearClipboard();
  clip::setClipboardText(text, true);
  if (clip::clipboardText() != text || !postPasteKeystroke(terminal)) {
    restore(saved);
    return false;
  }
  // A slow target reads the clipboard late: keep our text there until the
  // field shows it.
  const auto deadline = std::chrono::steady_clock::now() + giveUpAfter;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fieldShowsText && fieldShowsText()) break;
    waitOnDesktop(40ms);
  }
  if (clip::ownsClipboard()) restore(saved);
  return true;
}

}  // namespace PasteOnce

}  // namespace tessary::dictation
