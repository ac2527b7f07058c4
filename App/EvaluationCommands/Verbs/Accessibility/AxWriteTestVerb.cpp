// "--ax-write-test": every way of writing into the focused field, each with a
// marker, checked by reading the field back, and undone after each attempt.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"
#include "Platform/Accessibility/Utf16Text.h"

namespace tessary::headless {
namespace {

namespace ax = platform::ax;
using namespace ax_verbs;

// Up to 20 reads of the value, 50 ms apart, blocking the thread.
bool waitForValueContaining(const std::string& marker, const ax::AxElement& element) {
  for (int read = 0; read < 20; ++read) {
    if (ax::axStringValue(element).value_or("").find(marker) != std::string::npos) return true;
    blockFor(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

void runAXWriteTest(const AccessibilityArguments& arguments) {
  activateTarget(arguments);
  const auto focused = dictation::SafeTextReplacer::focusedElement();
  if (!focused) {
    writeErr("no focused element\n");
    return;
  }
  const auto& element = focused->element;
  writeOut("app: " + focused->appName + "\n");
  const auto value = ax::axStringValue(element);
  const auto range = value ? ax::axSelectedTextRange(element) : std::nullopt;
  if (!value || !range || range->length <= 0) {
    writeErr("need a live selection with a readable value\n");
    return;
  }
  writeOut("before: " + quotedForm(*value) + " range=(" + std::to_string(range->location) + "," +
           std::to_string(range->length) + ")\n");
  const auto restore = [&] { ax::axSetValue(element, *value); };

  const bool selectedSettable = ax::axIsSettable(element, "AXSelectedText");
  ax::axSetSelectedTextRange(element, *range);
  const bool selectedWritten = ax::axSetSelectedText(element, "MARKERONE");
  writeOut("1. selectedText: settable=" + truth(selectedSettable) + " status=" + statusWord(selectedWritten) +
           " ACTUALLY_CHANGED=" + truth(waitForValueContaining("MARKERONE", element)) + "\n");
  restore();

  const bool dictionaryWritten = ax::axReplaceRange(element, *range, "MARKERTWO");
  writeOut("2. AXReplaceRangeWithText(dict): status=" + statusWord(dictionaryWritten) +
           " ACTUALLY_CHANGED=" + truth(waitForValueContaining("MARKERTWO", element)) + "\n");
  restore();
  // A bare text names no range: the bus has no such call.
  writeOut("2b. AXReplaceRangeWithText(string): status=" + statusWord(false) +
           " ACTUALLY_CHANGED=" + truth(waitForValueContaining("MARKERTWOB", element)) + "\n");
  restore();

  const bool valueSettable = ax::axIsSettable(element, "AXValue");
  const long units = static_cast<long>(ax::utf16Length(*value));
  if (range->location >= 0 && range->location + range->length <= units) {
    const auto spliced = ax::utf16Slice(*value, 0, range->location).value_or("") + "MARKERTHREE" +
                         ax::utf16Slice(*value, range->location + range->length,
                                        units - range->location - range->length)
                             .value_or("");
    const bool spliceWritten = ax::axSetValue(element, spliced);
    writeOut("3. value splice: settable=" + truth(valueSettable) + " status=" + statusWord(spliceWritten) +
             " ACTUALLY_CHANGED=" + truth(waitForValueContaining("MARKERTHREE", element)) + "\n");
    restore();
  }
  writeOut("final value restored: " + truth(ax::axStringValue(element).value_or("") == *value) + "\n");
}

}  // namespace tessary::headless
