// "--rewrite-probe": one guarded replacement of the selected text in another
// application, exactly as the dictation's rewrite makes it, step by step, with
// its latency and how long the verb's thread was held meanwhile.
#include "App/EvaluationCommands/Verbs/Accessibility/AccessibilityVerbs.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/Dictation/Desktop/DesktopWait.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "App/EvaluationCommands/Verbs/Accessibility/AxVerbSupport.h"
#include "Platform/Accessibility/FrontApplication.h"

namespace tessary::headless {
namespace {

namespace ax = platform::ax;
namespace R = dictation::SafeTextReplacer;
using namespace ax_verbs;
using WallClock = std::chrono::system_clock;

// The heartbeat beats every 20 ms, but only while the verb's thread waits
// (the replacement's waits on the desktop, the switch's wait): the longest gap
// between two beats shows how long the thread was held by the synchronous
// accessibility calls in between.
struct Ticker {
  WallClock::time_point last = WallClock::now();
  double worst = 0;
  std::int64_t ticks = 0;

  void beat() {
    const auto now = WallClock::now();
    worst = std::max(worst, std::chrono::duration<double>(now - last).count());
    last = now;
    ++ticks;
  }
};

using DesktopWait = std::function<void(std::chrono::milliseconds)>;

// Waits through the desktop's own wait (or a sleep) in 20 ms slices, beating
// between them.
void beatingWait(Ticker& ticker, const DesktopWait& underlying, std::chrono::milliseconds duration) {
  constexpr std::chrono::milliseconds slice(20);
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    ticker.beat();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const auto step = std::min(left, slice);
    if (underlying) underlying(step);
    else std::this_thread::sleep_for(step);
  }
}

std::int64_t wholeMilliseconds(double seconds) { return static_cast<std::int64_t>(seconds * 1000); }

}  // namespace

void runRewriteProbe(const AccessibilityArguments& arguments) {
  const std::string replacement = optionValue("--rewrite-probe", arguments).value_or("REPLACED");
  if (const auto target = optionValue("--ax-probe-app", arguments)) {
    if (!activateOrReport(*target)) return;
    waitSeconds(1.5);
  }
  const bool disturb = std::find(arguments.begin(), arguments.end(), "--rewrite-probe-disturb") != arguments.end();
  const bool restore = std::find(arguments.begin(), arguments.end(), "--rewrite-probe-restore") != arguments.end();

  if (const auto focused = R::focusedElement()) {
    writeOut("step: focusedElement OK (app=" + focused->appName +
             " role=" + ax::axStringAttribute(focused->element, "AXRole").value_or("?") + ")\n");
    if (const auto range = ax::axSelectedTextRange(focused->element))
      writeOut("step: selectedRange loc=" + std::to_string(range->location) + " len=" + std::to_string(range->length) +
               "\n");
    else
      writeOut("step: selectedRange UNREADABLE\n");
  } else {
    writeOut("step: focusedElement returned nil\n");
  }

  const auto anchor = R::captureAnchor();
  if (!anchor) {
    writeErr(
        "CAPTURE FAILED: no selection anchor. This is the defect — a nil anchor is what\n"
        "sends a perfectly writable field straight to the clipboard fallback.\n");
    return;
  }
  const auto captured = R::readText(anchor->element, anchor->location, anchor->length);
  if (!captured) {
    writeErr("CAPTURE FAILED: anchor unreadable in " + anchor->appName + ".\n");
    return;
  }
  writeOut("captured: app=" + anchor->appName + " loc=" + std::to_string(anchor->location) +
           " len=" + std::to_string(anchor->length) + "\n");
  writeOut("original: " + quotedForm(*captured) + "\n");
  const auto identity = R::targetIdentity(anchor->element, anchor->pid);
  const bool terminal = identity.looksLikeTerminal();
  const bool spliceSafe = identity.identityKnown && identity.childCount == 0 && !terminal &&
                          (!identity.isWebContent || identity.isFormControl);
  writeOut("identity: role=" + identity.role.value_or("?") + " web=" + truth(identity.isWebContent) +
           " form=" + truth(identity.isFormControl) + " children=" + std::to_string(identity.childCount) +
           " known=" + truth(identity.identityKnown) + " terminal=" + truth(terminal) +
           " spliceSafe=" + truth(spliceSafe) + "\n");

  if (disturb) {
    ax::axSetValue(anchor->element, "the user typed something else entirely");
    waitSeconds(0.6);
    writeOut("disturbed the field before writing\n");
  }

  Ticker ticker;
  const DesktopWait underlying = dictation::installDesktopWait({});
  dictation::installDesktopWait([&](std::chrono::milliseconds d) { beatingWait(ticker, underlying, d); });

  if (const auto switchTo = wordAfter("--rewrite-probe-switch", arguments)) {
    const auto running = runningApplications(*switchTo);
    if (!running.empty()) {
      ax::activateProcessWindow(running.front());
      beatingWait(ticker, underlying, std::chrono::milliseconds(1500));
      writeOut("switched to " + *switchTo + " before writing\n");
    }
  }

  const auto start = WallClock::now();
  const auto always = [] { return true; };
  const auto applied = R::replace(*captured, replacement, *anchor, always);
  dictation::installDesktopWait(underlying);
  writeOut("replace latency: " +
           std::to_string(wholeMilliseconds(std::chrono::duration<double>(WallClock::now() - start).count())) + "ms\n");
  writeOut("main-actor heartbeat: " + std::to_string(ticker.ticks) + " ticks, worst gap " +
           std::to_string(wholeMilliseconds(ticker.worst)) + "ms\n");
  switch (applied.outcome.kind) {
    case R::Outcome::Case::replaced:
      writeOut("outcome: REPLACED in " + anchor->appName + " via " +
               (applied.method ? std::string(R::methodName(*applied.method)) : "?") + "\n");
      break;
    case R::Outcome::Case::copied:
      writeOut("outcome: COPIED (fallback — the field was not written)\n");
      break;
    case R::Outcome::Case::refused:
      writeOut("outcome: REFUSED — " + applied.outcome.sentence + "\n");
      break;
  }
  if (!applied.newAnchor) return;
  const auto& moved = *applied.newAnchor;
  const auto landed = R::readText(moved.element, moved.location, moved.length);
  if (!landed) return;
  writeOut("verified in app: " + quotedForm(*landed) + "\n");
  writeOut("MATCHES: " + truth(*landed == replacement) + "\n");
  if (restore) {
    const auto back = R::replace(replacement, *captured, moved, always);
    writeOut("restored: " + truth(back.outcome.kind == R::Outcome::Case::replaced) + "\n");
  }
}

}  // namespace tessary::headless
