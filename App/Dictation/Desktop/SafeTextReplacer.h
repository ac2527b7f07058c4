// Reading and writing text in another application's focused field through
// the accessibility bus, without ever writing into the wrong place: anchors
// and identities of fields, the guarded replacement with its three methods,
// and the in-place rewriting of live-typed text. Offsets and lengths are
// UTF-16 code units. Calls block while the target answers (each accessibility
// call has a short timeout); run them from one thread, with the task's stop
// token as cancellation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Accessibility/AxElement.h"

namespace tessary::dictation::SafeTextReplacer {

struct Anchor {
  platform::ax::AxElement element;
  std::string appName;  // "that app" when unknown
  int pid = 0;          // 0 when unknown
  long location = 0;
  long length = 0;
};

struct TargetIdentity {
  std::optional<std::string> role;
  std::optional<std::string> bundleID;
  bool isWebContent = false;
  bool isFormControl = false;
  int childCount = 0;
  std::vector<std::string> classTokens;
  std::vector<std::string> descriptions;
  bool identityKnown = false;

  bool looksLikeTerminal() const;
  friend bool operator==(const TargetIdentity&, const TargetIdentity&) = default;
};

struct FocusedElement {
  platform::ax::AxElement element;
  std::string appName;
};

struct LiveStart {
  std::optional<Anchor> anchor;
  bool replaceable = false;
  bool isTerminal = false;
};

const std::vector<std::string>& editorBundleIDs();
const std::vector<std::string>& terminalTokens();
const std::vector<std::string>& pasteRoles();
const std::vector<std::string>& pasteExcludedBundleIDs();

// The bundle identifier that stands for the application with this process.
std::optional<std::string> bundleIDOfProcess(int pid);

std::optional<FocusedElement> focusedElement();
void enableAccessibility(int pid);
TargetIdentity targetIdentity(const platform::ax::AxElement& element, int pid);
std::optional<Anchor> captureAnchor();
LiveStart captureLiveStart();
std::optional<Anchor> anchorBeforeCaret(long length);
std::optional<std::string> readText(const platform::ax::AxElement& element, long location, long length);
bool ownAppIsFrontmost();

// --- Guarded replacement -----------------------------------------------------

enum class Method { selectedText, valueSplice, paste };
std::string_view methodName(Method method);

enum class Refusal { superseded, cancelled, unknownIdentity, terminal, appSwitched, focusMoved, textChanged };
std::string_view refusalName(Refusal refusal);

struct Outcome {
  enum class Case { refused, replaced, copied };
  Case kind = Case::copied;
  std::string sentence;  // refused
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Applied {
  Outcome outcome;
  std::optional<Anchor> newAnchor;
  std::optional<Method> method;
};

Applied replace(const std::string& expected, const std::string& replacement, const Anchor& anchor,
                const std::function<bool()>& isCurrent);

// The refusal's sentence; for the last five kinds the new text goes on the
// clipboard and the sentence says so.
Applied refusalResult(Refusal refusal, const std::string& replacement);

std::optional<std::string> normalizeSpaces(const std::optional<std::string>& text);
std::optional<std::string> splicedValue(const platform::ax::AxElement& element, long location, long length,
                                        const std::string& expected, const std::string& replacement);

// --- In-place rewriting of live-typed text ---------------------------------

struct SentenceSpan {
  long location = 0;
  long length = 0;
  std::string expected;
  std::string replacement;
  friend bool operator==(const SentenceSpan&, const SentenceSpan&) = default;
};

struct SentenceSwap {
  bool replaced = false;
  bool caretBack = false;
  std::string reason;  // refused
};

std::optional<std::string> rewriteLive(const std::string& typed, const std::string& target,
                                       const platform::ax::AxElement& element, long location);
SentenceSwap replaceSentence(const SentenceSpan& span, const Anchor& anchor, const std::string& typed,
                             const std::string& spliced);
bool caretIsAt(const platform::ax::AxElement& element, long location, long length);
std::optional<std::string> utf16Substring(std::string_view text, long location, long length);
std::string looseKey(std::string_view text);

}  // namespace tessary::dictation::SafeTextReplacer
