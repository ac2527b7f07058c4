// "--ax-warm-test": how long the target takes to show its focused element
// once accessibility is on.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include <chrono>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"
#include "Platform/Accessibility/FocusTracker.h"

namespace tessary::headless {

void runAXWarmTest(const AccessibilityArguments& arguments) {
  using namespace ax_verbs;
  const auto pid = activateTarget(arguments);
  if (!pid) {
    writeErr("need --ax-probe-app\n");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  writeOut(std::string("before awaken: ") +
           (dictation::SafeTextReplacer::focusedElement() ? "element" : "no element") + "\n");
  // The desktop has no per-application switches: the replacer's own lookup
  // above already turned the desktop's accessibility on.
  for (int polls = 0;; ++polls) {
    if (platform::ax::focusedElement(*pid)) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      writeOut("focused element appeared after " + std::to_string(elapsed.count()) + "ms (" + std::to_string(polls) +
               " polls)\n");
      return;
    }
    blockFor(std::chrono::milliseconds(50));
    if (polls + 1 > 119) {
      writeOut("never appeared within 6s\n");
      return;
    }
  }
}

}  // namespace tessary::headless
