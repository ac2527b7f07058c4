// "--ax-enable-test": one accessibility switch, and whether the target's
// focused element can be found before and after it.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include <chrono>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "Platform/Permissions/DesktopProbes.h"

namespace tessary::headless {
namespace {

using namespace ax_verbs;

// At least one read; then a read every 100 ms, blocking, until the deadline.
bool waitForFocusedElement(int pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (platform::ax::focusedElement(pid)) return true;
    blockFor(std::chrono::milliseconds(100));
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace

void runAXEnableTest(const AccessibilityArguments& arguments) {
  const auto pid = activateTarget(arguments);
  if (!pid) {
    writeErr("need --ax-probe-app\n");
    return;
  }
  writeOut("cold: focused element = " + truth(waitForFocusedElement(*pid, 0.3)) + "\n");
  std::string signal = "enhanced";
  if (const auto word = wordAfter("--ax-enable-test", arguments); word && !word->starts_with("--")) signal = *word;
  // The desktop has one switch for every application; the per-application
  // ones do not exist here and are not accepted.
  if (signal == "enhanced") {
    writeOut("set AXEnhancedUserInterface on app: status=" + std::to_string(kCallFailed) + "\n");
  } else if (signal == "manual") {
    writeOut("set AXManualAccessibility on app: status=" + std::to_string(kCallFailed) + "\n");
  } else if (signal == "systemwide") {
    writeOut("set AXEnhancedUserInterface system-wide: status=" +
             std::to_string(statusCode(platform::enableAccessibility())) + "\n");
  } else {
    writeOut("unknown signal " + signal + "\n");
  }
  writeOut("after: focused element appears = " + truth(waitForFocusedElement(*pid, 3.0)) + "\n");
}

}  // namespace tessary::headless
