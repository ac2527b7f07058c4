#include "App/Dictation/Desktop/SafeTextReplacer.h"

#include "App/Dictation/Desktop/DesktopWait.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Text/Text.h"
#include "Modes/Dictation/AppIdentities.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Accessibility/FrontApplication.h"
#include "Platform/Accessibility/Utf16Text.h"
#include "Platform/Keys/KeySynthesizer.h"
#include "Platform/Permissions/DesktopProbes.h"
#include "Platform/Qt/Clipboard/SystemClipboard.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace tessary::dictation::SafeTextReplacer {

namespace ax = platform::ax;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

bool contains(const std::vector<std::string>& list, const std::optional<std::string>& value) {
  return value && std::find(list.begin(), list.end(), *value) != list.end();
}

std::string processName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

long units(std::string_view text) { return static_cast<long>(ax::utf16Length(text)); }

bool currentlyFront(int pid) {
  const auto front = ax::frontApplication();
  return front && front->pid == pid;
}

bool sameFocus(const ax::AxElement& element) {
  const auto focused = focusedElement();
  return focused && focused->element == element;
}

}  // namespace

const std::vector<std::string>& editorBundleIDs() {
  static const std::vector<std::string> ids{"com.microsoft.VSCode",          "com.microsoft.VSCodeInsiders",
                                            "com.visualstudio.code.oss",     "com.vscodium",
                                            "com.todesktop.230313mzl4w4u92", "com.exafunction.windsurf"};
  return ids;
}

const std::vector<std::string>& terminalTokens() {
  static const std::vector<std::string> tokens{"xterm", "terminal", "tty", "pty", "console", "shell", "repl"};
  return tokens;
}

const std::vector<std::string>& pasteRoles() {
  static const std::vector<std::string> roles{"AXTextField", "AXTextArea", "AXComboBox"};
  return roles;
}

const std::vector<std::string>& pasteExcludedBundleIDs() {
  static const std::vector<std::string> ids{"com.apple.Terminal",   "com.googlecode.iterm2", "dev.warp.Warp-Stable",
                                            "co.zeit.hyper",        "io.alacritty",          "net.kovidgoyal.kitty",
                                            "com.github.wez.wezterm", "org.tabby"};
  return ids;
}

std::optional<std::string> bundleIDOfProcess(int pid) {
  if (pid <= 0) return std::nullopt;
  std::vector<std::string> candidates;
  if (const auto front = ax::frontApplication(); front && front->pid == pid) {
    candidates = {front->windowInstance, front->windowClass, front->processName};
  } else {
    candidates = {processName(pid)};
  }
  for (const auto& candidate : candidates) {
    if (candidate.empty()) continue;
    if (const auto known = bundleIDForAppIdentity(candidate)) return std::string(*known);
  }
  // An application the modes do not know is named by its window class or process.
  for (const auto& candidate : candidates)
    if (!candidate.empty()) return candidate;
  return std::nullopt;
}

bool TargetIdentity::looksLikeTerminal() const {
  std::vector<std::string> candidates = classTokens;
  candidates.insert(candidates.end(), descriptions.begin(), descriptions.end());
  for (const auto& candidate : candidates) {
    const auto lowered = text::lowercased(candidate);
    for (const auto& token : terminalTokens())
      if (lowered.find(token) != std::string::npos) return true;
  }
  return false;
}

void enableAccessibility(int pid) {
  if (contains(editorBundleIDs(), bundleIDOfProcess(pid))) return;
  // Toolkits build their trees when the desktop says assistive technologies
  // are on; the switch is desktop-wide.
  platform::enableAccessibility();
}

std::optional<FocusedElement> focusedElement() {
  if (!ax::connect()) return std::nullopt;
  ax::startFocusTracking();
  const auto front = ax::frontApplication();
  const std::string name = front && !front->name.empty() ? front->name : "that app";
  if (auto element = ax::focusedElement(front ? front->pid : 0)) return FocusedElement{element, name};
  if (!front) return std::nullopt;
  enableAccessibility(front->pid);
  if (auto element = ax::focusedElement(front->pid)) return FocusedElement{element, name};
  return std::nullopt;
}

TargetIdentity targetIdentity(const ax::AxElement& element, int pid) {
  TargetIdentity identity;
  identity.bundleID = bundleIDOfProcess(pid);
  identity.role = ax::axStringAttribute(element, "AXRole");
  identity.childCount = ax::axChildCount(element).value_or(0);
  identity.isWebContent = ax::axHasAttribute(element, "ChromeAXNodeId") ||
                          ax::axHasAttribute(element, "AXDOMIdentifier") ||
                          ax::axHasAttribute(element, "AXDOMClassList");
  identity.isFormControl = ax::axHasAttribute(element, "AXInvalid");
  ax::AxElement visiting = element;
  for (int visited = 0; visited < 6 && visiting; ++visited) {
    if (const auto classes = ax::axClassList(visiting))
      identity.classTokens.insert(identity.classTokens.end(), classes->begin(), classes->end());
    for (const char* attribute : {"AXDescription", "AXTitle", "AXRoleDescription"}) {
      const auto value = ax::axStringAttribute(visiting, attribute);
      if (value && !value->empty()) identity.descriptions.push_back(*value);
    }
    visiting = ax::axParent(visiting);
  }
  identity.identityKnown =
      identity.role && (!identity.isWebContent || !identity.classTokens.empty() || !identity.descriptions.empty());
  return identity;
}

bool ownAppIsFrontmost() { return currentlyFront(static_cast<int>(getpid())); }

std::optional<Anchor> captureAnchor() {
  const auto focused = focusedElement();
  if (!focused) return std::nullopt;
  const auto range = ax::axSelectedTextRange(focused->element);
  if (!range || range->length <= 0) return std::nullopt;
  return Anchor{focused->element, focused->appName, ax::axProcessId(focused->element), range->location, range->length};
}

LiveStart captureLiveStart() {
  if (ownAppIsFrontmost()) return {};
  const auto focused = focusedElement();
  if (!focused) return {};
  const auto range = ax::axSelectedTextRange(focused->element);
  if (!range) return {};
  const int pid = ax::axProcessId(focused->element);
  const long caret = range->location + range->length;
  const auto identity = targetIdentity(focused->element, pid);
  const bool selectedSettable = ax::axIsSettable(focused->element, "AXSelectedText");
  const bool valueSettable = ax::axIsSettable(focused->element, "AXValue");
  const bool terminal = identity.looksLikeTerminal();
  const bool replaceable = identity.identityKnown && !terminal && !identity.isWebContent &&
                           ax::axStringValue(focused->element).has_value() &&
                           (selectedSettable || (valueSettable && identity.childCount == 0));
  return {Anchor{focused->element, focused->appName, pid, caret, 0}, replaceable, terminal};
}

std::optional<Anchor> anchorBeforeCaret(long length) {
  if (length <= 0 || ownAppIsFrontmost()) return std::nullopt;
  const auto focused = focusedElement();
  if (!focused) return std::nullopt;
  const auto range = ax::axSelectedTextRange(focused->element);
  if (!range) return std::nullopt;
  const long end = range->location + range->length;
  if (end < length) return std::nullopt;
  return Anchor{focused->element, focused->appName, ax::axProcessId(focused->element), end - length, length};
}

std::optional<std::string> readText(const ax::AxElement& element, long location, long length) {
  if (const auto ranged = ax::axStringForRange(element, {location, length})) return ranged;
  const auto value = ax::axStringValue(element);
  if (!value) return std::nullopt;
  return ax::utf16Slice(*value, location, length);
}

std::optional<std::string> utf16Substring(std::string_view text, long location, long length) {
  return ax::utf16Slice(text, location, length);
}

// --- Guarded replacement -----------------------------------------------------

std::string_view methodName(Method method) {
  switch (method) {
    case Method::selectedText:
      return "selectedText";
    case Method::valueSplice:
      return "valueSplice";
    case Method::paste:
      return "paste";
  }
  return "";
}

std::string_view refusalName(Refusal refusal) {
  switch (refusal) {
    case Refusal::superseded:
      return "superseded";
    case Refusal::cancelled:
      return "cancelled";
    case Refusal::unknownIdentity:
      return "unknownIdentity";
    case Refusal::terminal:
      return "terminal";
    case Refusal::appSwitched:
      return "appSwitched";
    case Refusal::focusMoved:
      return "focusMoved";
    case Refusal::textChanged:
      return "textChanged";
  }
  return "";
}

Applied refusalResult(Refusal refusal, const std::string& replacement) {
  std::string sentence;
  bool toClipboard = true;
  switch (refusal) {
    case Refusal::superseded:
      sentence = "A newer change took over, so this one wasn\u2019t applied.";
      toClipboard = false;
      break;
    case Refusal::cancelled:
      sentence = "That was cancelled \u2014 your text is unchanged.";
      toClipboard = false;
      break;
    case Refusal::appSwitched:
      sentence = "You switched apps, so nothing was changed there.";
      break;
    case Refusal::focusMoved:
      sentence = "The cursor moved somewhere else, so nothing was changed.";
      break;
    case Refusal::textChanged:
      sentence = "The text changed since, so it wasn\u2019t replaced.";
      break;
    case Refusal::unknownIdentity:
      sentence = "That field couldn\u2019t be identified, so nothing was changed.";
      break;
    case Refusal::terminal:
      sentence = "That\u2019s a terminal \u2014 nothing was typed into it.";
      break;
  }
  if (toClipboard) {
    sentence += " The new version is on your clipboard.";
    platform::clipboard::clearClipboard();
    platform::clipboard::setClipboardText(replacement);
  }
  return {Outcome{Outcome::Case::refused, sentence}, std::nullopt, std::nullopt};
}

std::optional<std::string> normalizeSpaces(const std::optional<std::string>& textIn) {
  if (!textIn) return std::nullopt;
  std::string out;
  out.reserve(textIn->size());
  const std::string& s = *textIn;
  for (std::size_t i = 0; i < s.size();) {
    // U+00A0 (C2 A0); U+2007, U+2009, U+200A (E2 80 87/89/8A); U+202F (E2 80 AF).
    if (s.compare(i, 2, "\xC2\xA0") == 0) {
      out += ' ';
      i += 2;
    } else if (i + 2 < s.size() && s[i] == '\xE2' && s[i + 1] == '\x80' &&
               (s[i + 2] == '\x87' || s[i + 2] == '\x89' || s[i + 2] == '\x8A' || s[i + 2] == '\xAF')) {
      out += ' ';
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::optional<std::string> splicedValue(const ax::AxElement& element, long location, long length,
                                        const std::string& expected, const std::string& replacement) {
  const auto value = ax::axStringValue(element);
  if (!value) return std::nullopt;
  const auto range = ax::utf16Slice(*value, location, length);
  if (!range || *range != expected) return std::nullopt;
  return ax::utf16Splice(*value, location, length, replacement);
}

namespace {

enum class CheckKind { initial, beforeWrite, afterWrite };

struct Checker {
  const Anchor& anchor;
  const TargetIdentity& identity;
  const std::function<bool()>& isCurrent;

  std::optional<Refusal> run(CheckKind kind, const std::string& expectedText, long length) const {
    if (!isCurrent()) return Refusal::superseded;
    if (isCancelled()) return Refusal::cancelled;
    if (kind == CheckKind::initial && !identity.identityKnown) return Refusal::unknownIdentity;
    if (identity.looksLikeTerminal()) return Refusal::terminal;
    const auto front = ax::frontApplication();
    if (!front || front->pid != anchor.pid || (kind == CheckKind::initial && anchor.pid == 0))
      return Refusal::appSwitched;
    if (!sameFocus(anchor.element)) return Refusal::focusMoved;
    const auto text = readText(anchor.element, anchor.location, length);
    if (!text || *text != expectedText) return Refusal::textChanged;
    return std::nullopt;
  }
};

bool writeSelection(const std::string& replacement, const ax::AxElement& element, long location, long length) {
  if (!ax::axIsSettable(element, "AXSelectedText")) return false;
  if (!ax::axSetSelectedTextRange(element, {location, length})) return false;
  return ax::axSetSelectedText(element, replacement);
}

constexpr long maxSpliceUnits = 200000;

bool spliceValue(const std::string& replacement, const std::string& expected, const ax::AxElement& element,
                 long location, long length) {
  if (!ax::axIsSettable(element, "AXValue")) return false;
  const auto value = ax::axStringValue(element);
  if (!value) return false;
  const long count = units(*value);
  if (location < 0 || location + length > count || count > maxSpliceUnits) return false;
  const auto range = ax::utf16Slice(*value, location, length);
  if (!range || *range != expected) return false;
  const auto spliced = ax::utf16Splice(*value, location, length, replacement);
  return spliced && ax::axSetValue(element, *spliced);
}

bool valueSpliceAllowed(const TargetIdentity& identity) {
  return identity.identityKnown && identity.childCount == 0 && !identity.looksLikeTerminal() &&
         (!identity.isWebContent || identity.isFormControl);
}

// Polls until `landed` holds, the deadline passes or the task is cancelled.
bool waitUntil(std::chrono::milliseconds deadline, const std::function<bool()>& landed) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (isCancelled()) return false;
    if (landed()) return true;
    waitOnDesktop(40ms);
    if (Clock::now() >= end || isCancelled()) return false;
  }
}

bool writeLanded(const Anchor& anchor, Method method, const std::optional<std::string>& prediction,
                 const std::string& replacement, long newLength, std::chrono::milliseconds deadline,
                 long location) {
  const bool exact = method == Method::valueSplice;
  auto same = [&](const std::optional<std::string>& a, const std::string& b) {
    if (!a) return false;
    return exact ? *a == b : normalizeSpaces(a) == normalizeSpaces(b);
  };
  return waitUntil(deadline, [&] {
    if (prediction && !same(ax::axStringValue(anchor.element), *prediction)) return false;
    return same(readText(anchor.element, location, newLength), replacement);
  });
}

bool paste(const std::string& replacement, const std::string& expected, const Anchor& anchor,
           const TargetIdentity& identity) {
  const auto front = ax::frontApplication();
  const auto frontBundle = front ? bundleIDOfProcess(front->pid) : std::nullopt;
  if (!identity.identityKnown || !contains(pasteRoles(), identity.role) || !frontBundle ||
      contains(pasteExcludedBundleIDs(), frontBundle) || identity.looksLikeTerminal() || anchor.pid == 0 ||
      !front || front->pid != anchor.pid || !sameFocus(anchor.element) ||
      readText(anchor.element, anchor.location, anchor.length) != expected)
    return false;
  if (!ax::axSetSelectedTextRange(anchor.element, {anchor.location, anchor.length})) return false;
  const auto snapshot = platform::clipboard::snapshotClipboard();
  platform::clipboard::clearClipboard();
  platform::clipboard::setClipboardText(replacement);
  // X11 delivers keys to the focused window only: the target must still be in front.
  if (!currentlyFront(anchor.pid) || !platform::keys::postPaste(false)) {
    platform::clipboard::restoreClipboard(snapshot);
    return false;
  }
  const long newLength = units(replacement);
  const bool landed = waitUntil(1500ms, [&] {
    return normalizeSpaces(readText(anchor.element, anchor.location, newLength)) == normalizeSpaces(replacement);
  });
  platform::clipboard::restoreClipboard(snapshot);
  return landed;
}

}  // namespace

Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                const std::function<bool()>& isCurrent) {
  if (expected.empty())
    return {Outcome{Outcome::Case::refused, "There is nothing to replace."}, std::nullopt, std::nullopt};
  const auto identity = targetIdentity(anchor.element, anchor.pid);
  const Checker check{anchor, identity, isCurrent};
  if (const auto refusal = check.run(CheckKind::initial, expected, anchor.length))
    return refusalResult(*refusal, replacement);

  const auto prediction = splicedValue(anchor.element, anchor.location, anchor.length, expected, replacement);
  const long newLength = units(replacement);
  std::optional<Refusal> lastRefusal;
  const Method methods[] = {Method::selectedText, Method::valueSplice, Method::paste};
  for (std::size_t i = 0; i < 3; ++i) {
    const Method method = methods[i];
    if (isCancelled()) break;
    if (const auto refusal = check.run(CheckKind::beforeWrite, expected, anchor.length))
      return refusalResult(*refusal, replacement);
    bool written = false;
    switch (method) {
      case Method::selectedText:
        written = writeSelection(replacement, anchor.element, anchor.location, anchor.length);
        break;
      case Method::valueSplice:
        written = valueSpliceAllowed(identity) &&
                  spliceValue(replacement, expected, anchor.element, anchor.location, anchor.length);
        break;
      case Method::paste:
        written = paste(replacement, expected, anchor, identity);
        break;
    }
    if (!written) continue;
    if (!writeLanded(anchor, method, prediction, replacement, newLength, 1000ms, anchor.location)) continue;
    if (const auto refusal = check.run(CheckKind::afterWrite, replacement, newLength)) {
      lastRefusal = refusal;
      if (i == 2) return refusalResult(*refusal, replacement);
      continue;
    }
    Anchor moved = anchor;
    moved.length = newLength;
    return {Outcome{Outcome::Case::replaced, ""}, moved, method};
  }
  if (lastRefusal) return refusalResult(*lastRefusal, replacement);
  platform::clipboard::clearClipboard();
  platform::clipboard::setClipboardText(replacement);
  return {Outcome{Outcome::Case::copied, ""}, std::nullopt, std::nullopt};
}

// --- In-place rewriting of live-typed text ---------------------------------

namespace {

// The debug log keeps no text of other applications' fields: only lengths.
std::string unitsText(const std::optional<std::string>& text) {
  return text ? std::to_string(units(*text)) + " units" : std::string("nothing");
}

std::string fieldDiagnostics(const ax::AxElement& element, long end) {
  const auto value = ax::axStringValue(element);
  const std::string length = value ? std::to_string(units(*value)) : "?";
  const auto before = readText(element, std::max(0L, end - 30), end - std::max(0L, end - 30));
  return "; field length " + length + ", text before: " + unitsText(before);
}

std::string rangeText(const std::optional<ax::TextRange>& range) {
  if (!range) return "?";
  return std::to_string(range->location) + "+" + std::to_string(range->length);
}

std::optional<std::string> writeSelectionReporting(const std::string& textIn, const ax::AxElement& element,
                                                   long location, long length) {
  if (!ax::axIsSettable(element, "AXSelectedText")) return "its selected text is not settable";
  if (location < 0 || length < 0) return "the range could not be made";
  // AT-SPI reports no error codes; -1 stands for "the call failed".
  if (!ax::axSetSelectedTextRange(element, {location, length}))
    return "selecting " + std::to_string(location) + "+" + std::to_string(length) + " failed (AX error -1)";
  if (!ax::axSetSelectedText(element, textIn)) return "setting the text failed (AX error -1)";
  return std::nullopt;
}

}  // namespace

std::string looseKey(std::string_view textIn) {
  std::string out;
  for (std::size_t i = 0; i < textIn.size();) {
    const auto rest = textIn.substr(i);
    auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
    if (starts("\u2018") || starts("\u2019") || starts("\u201A") || starts("\u201B")) {
      out += '\'';
      i += 3;
    } else if (starts("\u201C") || starts("\u201D") || starts("\u201E") || starts("\u201F")) {
      out += '"';
      i += 3;
    } else if (starts("\u00A0")) {
      out += ' ';
      i += 2;
    } else {
      out += textIn[i++];
    }
  }
  return text::lowercased(out);
}

bool caretIsAt(const ax::AxElement& element, long location, long length) {
  const auto range = ax::axSelectedTextRange(element);
  if (!range) return false;
  const auto focused = focusedElement();
  if (!focused) return false;
  return focused->element == element && range->location == location + length && range->length == 0;
}

std::optional<std::string> rewriteLive(const std::string& typed, const std::string& target,
                                       const ax::AxElement& element, long location) {
  const auto oldUnits = ax::toUtf16(typed);
  const auto newUnits = ax::toUtf16(target);
  const long oldCount = static_cast<long>(oldUnits.size());
  const long newCount = static_cast<long>(newUnits.size());
  long n = 0;
  while (n < oldCount && n < newCount && oldUnits[n] == newUnits[n]) ++n;
  // Never split a surrogate pair: its first half goes with the rewritten tail.
  if (n > 0 && oldUnits[n - 1] >= 0xD800 && oldUnits[n - 1] <= 0xDBFF) --n;
  if (n == oldCount && n == newCount) return std::nullopt;
  const long expectedCaret = location + oldCount;
  const auto range = ax::axSelectedTextRange(element);
  if (!range) return "the caret could not be read";
  if (range->location != expectedCaret || range->length != 0)
    return "the caret is not at the end of the dictation (at " + rangeText(range) + ", expected " +
           std::to_string(expectedCaret) + fieldDiagnostics(element, range->location) + ")";
  const long start = location + n;
  const auto oldTail = ax::fromUtf16(std::u16string_view(oldUnits).substr(n));
  if (!oldTail.empty()) {
    const auto found = readText(element, start, oldCount - n);
    if (!found || *found != oldTail) {
      const auto again = readText(element, start, oldCount - n);
      return "the field changed where the live words were (expected " + unitsText(oldTail) + ", found different " +
             unitsText(again) + ")";
    }
  }
  const auto newTail = ax::fromUtf16(std::u16string_view(newUnits).substr(n));
  if (const auto reason = writeSelectionReporting(newTail, element, start, oldCount - n)) {
    ax::axSetSelectedTextRange(element, {expectedCaret, 0});
    return "the field refused the write: " + *reason;
  }
  const auto landed = readText(element, start, newCount - n);
  if (landed && *landed == newTail) {
    const ax::TextRange end{location + newCount, 0};
    if (ax::axSelectedTextRange(element) == end) return std::nullopt;
    if (ax::axSetSelectedTextRange(element, end) && ax::axSelectedTextRange(element) == end) return std::nullopt;
    return "the text landed but the caret could not be put back at its end";
  }
  const auto now = ax::axSelectedTextRange(element);
  return "the text did not land where expected (caret at " + rangeText(now) + ", wrote " +
         std::to_string(newCount - n) + " units at " + std::to_string(start) +
         fieldDiagnostics(element, location + newCount) + ")";
}

SentenceSwap replaceSentence(const SentenceSpan& span, const Anchor& anchor, const std::string& typed,
                             const std::string& spliced) {
  auto refused = [](std::string reason) { return SentenceSwap{false, false, std::move(reason)}; };
  const long start = anchor.location + span.location;
  const long length = span.length;
  const long expectedCaret = anchor.location + units(typed);
  const auto range = ax::axSelectedTextRange(anchor.element);
  if (!range) return refused("the caret could not be read");
  if (range->location != expectedCaret || range->length != 0)
    return refused("the caret is not at the end of the dictation (" + rangeText(range) + ", expected " +
                   std::to_string(expectedCaret) + ")");
  const auto found = readText(anchor.element, start, length);
  if (!found) return refused("the field could not be read");
  if (units(*found) != units(span.expected) || looseKey(*found) != looseKey(span.expected))
    return refused("the field holds different text at that place");

  const auto identity = targetIdentity(anchor.element, anchor.pid);
  std::optional<Refusal> revalidation;
  if (isCancelled()) revalidation = Refusal::cancelled;
  else if (!identity.identityKnown) revalidation = Refusal::unknownIdentity;
  else if (identity.looksLikeTerminal()) revalidation = Refusal::terminal;
  else if (anchor.pid == 0) revalidation = Refusal::appSwitched;
  else if (readText(anchor.element, start, length) != found) revalidation = Refusal::textChanged;
  if (revalidation) return refused("revalidation: " + std::string(refusalName(*revalidation)));

  const auto prediction = splicedValue(anchor.element, start, length, *found, span.replacement);
  const long newLength = units(span.replacement);
  for (const Method method : {Method::selectedText, Method::valueSplice}) {
    if (isCancelled() || identity.looksLikeTerminal() || readText(anchor.element, start, length) != found)
      return refused("the write did not land");
    bool written = false;
    if (method == Method::selectedText) {
      written = writeSelection(span.replacement, anchor.element, start, length);
    } else {
      written = valueSpliceAllowed(identity) && spliceValue(span.replacement, *found, anchor.element, start, length);
    }
    if (!written) continue;
    if (!writeLanded(anchor, method, prediction, span.replacement, newLength, 600ms, start)) continue;
    const ax::TextRange end{anchor.location + units(spliced), 0};
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) waitOnDesktop(60ms);
      ax::axSetSelectedTextRange(anchor.element, end);
      if (ax::axSelectedTextRange(anchor.element) == end) return {true, true, {}};
    }
    waitOnDesktop(60ms);
    return {true, false, {}};
  }
  return refused("the write did not land");
}

}  // namespace tessary::dictation::SafeTextReplacer
