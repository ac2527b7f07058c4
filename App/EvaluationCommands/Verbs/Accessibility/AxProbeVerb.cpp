// "--ax-probe": what the accessibility bus shows of the focused field of
// another application, and the decisions the guarded replacement would take
// there; with "--ax-probe-write" one reversible write.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/NumberText.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"
#include "Core/Text/Text.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Accessibility/FrontApplication.h"
#include "Platform/Accessibility/Utf16Text.h"
#include "Platform/Permissions/DesktopProbes.h"

namespace tessary::headless {
namespace {

namespace ax = platform::ax;
namespace R = dictation::SafeTextReplacer;
using namespace ax_verbs;

constexpr double kDefaultWait = 5.0;

double probeWait(const AccessibilityArguments& arguments) {
  const auto word = wordAfter("--ax-probe", arguments);
  if (!word || word->starts_with("--")) return kDefaultWait;
  const auto value = wholeDouble(*word);
  // The countdown shows the whole seconds: a wait beyond what they can hold
  // (or not a number at all) takes the default.
  if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return kDefaultWait;
  return *value;
}

std::string orMark(const std::optional<std::string>& value, const char* mark) { return value ? *value : mark; }

std::string joinedSorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

struct Front {
  int pid = -1;
  std::string name = "?";
  std::string bundleID = "?";
  bool exists = false;
};

Front frontmost() {
  Front front;
  if (const auto app = ax::frontApplication()) {
    front.exists = true;
    front.pid = app->pid;
    if (!app->name.empty()) front.name = app->name;
    front.bundleID = R::bundleIDOfProcess(app->pid).value_or("?");
  }
  return front;
}

ax::AxElement reportFocusedElement(const ax::AxElement& found, std::string_view route) {
  writeOut("focused via " + std::string(route) + ": " + (found ? "found" : "none (0)") + "\n");
  return found;
}

void printElementTree(const ax::AxElement& element, int depth, int maxDepth) {
  if (depth > maxDepth) return;
  const auto role = ax::axStringAttribute(element, "AXRole");
  const auto subrole = ax::axStringAttribute(element, "AXSubrole");
  auto title = ax::axStringAttribute(element, "AXTitle");
  // The bus gives every element a name, mostly empty: an empty one is none.
  if (!title || title->empty()) title = ax::axStringAttribute(element, "AXDescription");
  std::string indent;
  for (int i = 0; i < depth; ++i) indent += "  ";
  std::string line = indent + orMark(role, "?");
  if (subrole) line += "/" + *subrole;
  if (title && !title->empty()) line += " \"" + text::graphemePrefix(*title, 40) + "\"";
  writeOut(line + "\n");
  const auto count = ax::axChildCount(element);
  if (!count) return;
  for (int i = 0; i < std::min(*count, 12); ++i) printElementTree(ax::axChildAt(element, i), depth + 1, maxDepth);
  if (*count > 12) writeOut(indent + "  … " + std::to_string(*count - 12) + " more\n");
}

void reportElement(const ax::AxElement& element) {
  const Front front = frontmost();
  writeOut("app: " + front.name + " (" + front.bundleID + ")\n");
  writeOut("element pid: " + std::to_string(ax::axProcessId(element)) + "  frontmost pid: " + std::to_string(front.pid) +
           "\n");
  for (const char* attribute : {"AXRole", "AXSubrole", "AXRoleDescription"})
    writeOut(std::string(attribute) + ": " + orMark(ax::axStringAttribute(element, attribute), "—") + "\n");
  writeOut("attributes: " + joinedSorted(ax::axAttributeNames(element)) + "\n");
  writeOut("parameterized: " + joinedSorted(ax::axParameterizedAttributeNames(element)) + "\n");

  const auto value = ax::axStringValue(element);
  const auto selectedText = ax::axStringAttribute(element, "AXSelectedText");
  const auto range = ax::axSelectedTextRange(element);
  const std::pair<const char*, bool> readable[] = {{"AXValue", value.has_value()},
                                                   {"AXSelectedText", selectedText.has_value()},
                                                   {"AXSelectedTextRange", range.has_value()},
                                                   {"AXNumberOfCharacters", value.has_value()}};
  for (const auto& [attribute, canRead] : readable)
    writeOut(std::string(attribute) + ": readable=" + truth(canRead) +
             " settable=" + truth(ax::axIsSettable(element, attribute)) + "\n");
  if (selectedText)
    writeOut("selectedText: " + quotedForm(*selectedText) + " (" + std::to_string(ax::utf16Length(*selectedText)) +
             " utf16)\n");
  if (range) {
    writeOut("selectedRange: loc=" + std::to_string(range->location) + " len=" + std::to_string(range->length) + "\n");
    const auto ranged = ax::axStringForRange(element, *range);
    writeOut("stringForRange: " + (ranged ? quotedForm(*ranged) : std::string("UNSUPPORTED")) + "\n");
  }
  writeOut("children: " + std::to_string(ax::axChildCount(element).value_or(0)) + "\n");
  for (const char* attribute : {"AXDOMIdentifier", "AXDOMClassList", "AXEditableAncestor", "AXInsertionPointLineNumber",
                                "AXInvalid", "AXDescription", "AXTitle", "AXHelp", "AXCustomContent"}) {
    const auto shown = ax::axStringAttribute(element, attribute);
    writeOut(std::string(attribute) + ": " + (shown ? text::graphemePrefix(oneLine(*shown), 220) : "—") + "\n");
  }
  ax::AxElement current = element;
  for (int index = 0; index < 4; ++index) {
    current = ax::axParent(current);
    if (!current) break;
    const auto classes = ax::axStringAttribute(current, "AXDOMClassList");
    writeOut("ancestor[" + std::to_string(index) + "]: role=" + orMark(ax::axStringAttribute(current, "AXRole"), "?") +
             " desc=" + orMark(ax::axStringAttribute(current, "AXRoleDescription"), "—") +
             " class=" + text::graphemePrefix(classes ? oneLine(*classes) : "—", 160) + "\n");
  }
  if (value)
    writeOut("value: " + std::to_string(text::graphemeCount(*value)) +
             " chars, prefix=" + quotedForm(text::graphemePrefix(*value, 60)) + "\n");
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void writeDecisions() {
  const auto focused = R::focusedElement();
  if (!focused) return;
  const int pid = ax::axProcessId(focused->element);
  const auto identity = R::targetIdentity(focused->element, pid);
  const bool terminal = identity.looksLikeTerminal();
  writeOut("DECISION: role=" + identity.role.value_or("?") + " web=" + truth(identity.isWebContent) +
           " form=" + truth(identity.isFormControl) + " children=" + std::to_string(identity.childCount) +
           " known=" + truth(identity.identityKnown) + "\n");
  const bool spliceSafe = identity.identityKnown && identity.childCount == 0 && !terminal &&
                          (!identity.isWebContent || identity.isFormControl);
  const Front front = frontmost();
  const bool pasteAllowed = identity.identityKnown && identity.role && contains(R::pasteRoles(), *identity.role) &&
                            front.exists && front.bundleID != "?" &&
                            !contains(R::pasteExcludedBundleIDs(), front.bundleID) && !terminal && pid != 0 &&
                            pid == front.pid;
  writeOut("DECISION: terminal=" + truth(terminal) + " spliceSafe=" + truth(spliceSafe) +
           " pasteAllowed=" + truth(pasteAllowed) + "\n");
}

void writeTest(const ax::AxElement& element) {
  const auto selected = ax::axStringAttribute(element, "AXSelectedText");
  if (!selected) return;
  const bool written = ax::axSetSelectedText(element, *selected);
  writeOut("write selectedText <- itself: " +
           (written ? std::string("success") : "FAILED (" + std::to_string(kCallFailed) + ")") + "\n");
  const auto readBack = ax::axStringAttribute(element, "AXSelectedText");
  writeOut("verified after write: " +
           (readBack == selected ? std::string("unchanged (good)")
                                 : "CHANGED: " + (readBack ? "Optional(" + quotedForm(*readBack) + ")" : "nil")) +
           "\n");
}

}  // namespace

void runAXProbe(const AccessibilityArguments& arguments) {
  const double wait = probeWait(arguments);
  const bool write = std::find(arguments.begin(), arguments.end(), "--ax-probe-write") != arguments.end();
  if (const auto target = wordAfter("--ax-probe-app", arguments)) {
    if (!activateOrReport(*target)) return;
    writeOut("activated " + *target + "\n");
    waitSeconds(1.5);
  } else {
    writeOut("Focus the field you want probed. Reading in " + std::to_string(static_cast<std::int64_t>(wait)) +
             "s…\n");
    waitSeconds(wait);
  }

  const Front header = frontmost();
  writeOut("frontmost: " + header.name + " (" + header.bundleID + ") pid=" + std::to_string(header.pid) + "\n");
  const bool trusted = platform::accessibilityEnabled() == platform::ProbeAnswer::yes && ax::connect();
  writeOut("trusted: " + truth(trusted) + "\n");
  if (!trusted) {
    writeErr("Accessibility permission is not granted to this binary.\n");
    return;
  }

  if (const Front front = frontmost(); front.exists) {
    // The desktop has one accessibility switch for every application; there
    // are no per-application ones to set.
    for (const char* attribute : {"AXManualAccessibility", "AXEnhancedUserInterface"})
      writeOut(std::string(attribute) + ": not accepted (" + std::to_string(kCallFailed) + ")\n");
    waitSeconds(1.0);
    const auto application = ax::applicationOfProcess(front.pid);
    if (application) {
      writeOut("app attributes: " + joinedSorted(ax::axAttributeNames(application)) + "\n");
      const int windows = ax::axChildCount(application).value_or(0);
      writeOut("windows: " + std::to_string(windows) + "\n");
      if (windows > 0)
        writeOut("first window children: " +
                 std::to_string(ax::axChildCount(ax::axChildAt(application, 0)).value_or(0)) + "\n");
    } else {
      writeOut("windows: unavailable\n");
    }
  }

  ax::startFocusTracking();
  const auto systemWide = reportFocusedElement(ax::focusedElement(header.exists ? header.pid : 0), "system-wide");
  ax::AxElement applicationRoute;
  if (header.exists)
    applicationRoute =
        reportFocusedElement(ax::focusedDescendant(ax::applicationOfProcess(header.pid)), "application element");
  const ax::AxElement element = systemWide ? systemWide : applicationRoute;

  if (!element) {
    writeErr("No focused UI element by either route.\n");
    if (header.exists && std::find(arguments.begin(), arguments.end(), "--ax-probe-tree") != arguments.end()) {
      if (const auto window = ax::activeWindow(ax::applicationOfProcess(header.pid))) {
        writeOut("\n--- focused window tree ---\n");
        printElementTree(window, 0, 6);
      }
    }
    return;
  }
  reportElement(element);
  writeDecisions();
  if (!write) {
    writeOut("\n(read-only probe; pass --ax-probe-write to attempt a reversible write)\n");
    return;
  }
  writeTest(element);
}

}  // namespace tessary::headless
