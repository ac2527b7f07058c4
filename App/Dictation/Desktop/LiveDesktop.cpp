#include "App/Dictation/Desktop/LiveDesktop.h"

#include "App/Dictation/Desktop/DesktopWait.h"
#include "App/Dictation/Desktop/TextInsertion.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Accessibility/FrontApplication.h"

#include <csignal>

namespace tessary::dictation {

namespace ax = platform::ax;
namespace R = SafeTextReplacer;

LiveDesktop::LiveDesktop(std::function<TypingContext()> typingContext) : typingContext_(std::move(typingContext)) {}

std::optional<std::string> LiveDesktop::rewriteLive(const std::string& typed, const std::string& target,
                                                    const R::Anchor& anchor) {
  return R::rewriteLive(typed, target, anchor.element, anchor.location);
}

R::SentenceSwap LiveDesktop::replaceSentence(const R::SentenceSpan& span, const R::Anchor& anchor,
                                             const std::string& typed, const std::string& spliced) {
  return R::replaceSentence(span, anchor, typed, spliced);
}

bool LiveDesktop::caretIsAt(const R::Anchor& anchor, long length) {
  return R::caretIsAt(anchor.element, anchor.location, length);
}

bool LiveDesktop::putCaret(const R::Anchor& anchor, long offset) {
  return ax::axSetSelectedTextRange(anchor.element, {offset, 0});
}

std::optional<int> LiveDesktop::frontPid() {
  const auto front = ax::frontApplication();
  return front ? std::optional(front->pid) : std::nullopt;
}

bool LiveDesktop::ownAppIsFrontmost() { return R::ownAppIsFrontmost(); }

bool LiveDesktop::processRuns(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

void LiveDesktop::activate(int pid) { ax::activateProcessWindow(pid); }

bool LiveDesktop::typingAllowed() { return dictation::typingAllowed(typingContext_()); }

bool LiveDesktop::pasteAtStop(const std::string& text, bool terminal) {
  const auto front = ax::frontApplication();
  const auto element = ax::focusedElement(front ? front->pid : 0);
  const auto before = element ? ax::axStringValue(element) : std::nullopt;
  // The paste has landed once the field's text holds it where it did not before.
  auto fieldShowsText = [&] {
    if (!element) return false;
    const auto now = ax::axStringValue(element);
    if (!now || now == before) return false;
    const auto normalized = R::normalizeSpaces(now);
    const auto wanted = R::normalizeSpaces(text);
    return normalized->find(*wanted) != std::string::npos;
  };
  return PasteOnce::pasteText(text, terminal, fieldShowsText);
}

void LiveDesktop::sleep(std::chrono::milliseconds duration) { waitOnDesktop(duration); }

}  // namespace tessary::dictation
