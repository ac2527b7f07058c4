#include "App/DiagnosticCommands/Verbs/CheckAutoarmVerb.h"

#include <algorithm>
#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/LiveMeeting/Calls/MeetingCallCatalog.h"
#include "Core/Text/Text.h"

namespace tessary::headless {
namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

std::string basisText(const live::MeetingCall& call) {
  using Basis = live::MeetingCall::Basis;
  const char* name = "legacyRule";
  switch (call.basis) {
    case Basis::app: name = "app"; break;
    case Basis::browserTitle: name = "browserTitle"; break;
    case Basis::calendar: name = "calendar"; break;
    case Basis::browserUnverified: name = "browserUnverified"; break;
    case Basis::legacyRule: return "legacyRule";
  }
  return std::string(name) + "(\"" + call.bundleID.value_or("") + "\")";
}

}  // namespace

void runCheckAutoarm(const std::shared_ptr<live::MeetingCallEnvironment>& environment, const AutoarmReadings& r) {
  const auto snapshot = environment->micCapture();
  // Asked afresh, not taken from the snapshot.
  writeOut("Mic live (default input): " + yesNo(environment->micCapture().micLive) + "\n");
  if (snapshot.capturingApps) {
    writeOut("Capturing apps: " + (snapshot.capturingApps->empty() ? std::string("none") : joined(*snapshot.capturingApps)) +
             "\n");
  } else {
    writeOut("Capturing apps: unknown (process list unreadable, or no capturing process could be named)\n");
  }
  if (snapshot.unattributedCount > 0)
    writeOut("Unattributed capturing processes: " + std::to_string(snapshot.unattributedCount) + "\n");
  writeOut("Title reading: Screen Recording " + yesNo(r.screenRecording) + ", Accessibility " + yesNo(r.accessibility) +
           "\n");
  writeOut("Calendar readable: " + yesNo(r.calendarReadable) +
           " (all calendars; the Calendar selection is not applied here)\n");

  const std::set<std::string> ignored(r.ignoredApps.begin(), r.ignoredApps.end());
  live::MeetingAutoArm sampler(environment);
  const auto inputs = sampler.gatherInputs(snapshot.capturingApps, snapshot.micLive, ignored, r.now);

  if (inputs.browserTitles.empty()) {
    writeOut("Browser title match: not checked\n");
  } else {
    for (const auto& [browser, titles] : inputs.browserTitles) {
      std::string label = "none";
      for (const auto& title : titles) {
        const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
        if (trimmed.empty()) continue;
        if (const auto service = live::MeetingCallCatalog::titleService(trimmed)) {
          label = *service;
          break;
        }
      }
      writeOut("Browser title match (" + browser + "): " + label + "\n");
    }
  }

  std::set<std::string> loweredIgnored;
  for (const auto& app : r.ignoredApps) loweredIgnored.insert(text::lowercased(app));
  std::vector<std::string> kept;
  for (const auto& app : inputs.capturingApps.value_or(std::vector<std::string>{}))
    if (!loweredIgnored.count(text::lowercased(app))) kept.push_back(app);
  const bool anyBrowser = std::any_of(kept.begin(), kept.end(), [](const std::string& app) {
    return live::MeetingCallCatalog::browserName(app).has_value();
  });
  const bool anyDedicated = std::any_of(kept.begin(), kept.end(), [](const std::string& app) {
    return live::MeetingCallCatalog::dedicatedApp(app).has_value();
  });
  if (anyBrowser && !anyDedicated) {
    writeOut("Calendar match: " +
             live::MeetingCallCatalog::calendarService(inputs.calendarEvents, inputs.now).value_or("none") + "\n");
  } else {
    writeOut("Calendar match: not checked\n");
  }
  writeOut("Ignore list: " + (r.ignoredApps.empty() ? std::string("empty") : joined(r.ignoredApps)) + "\n");
  writeOut("Setting (meeting.autoArm): " + r.autoArmSetting + "\n");

  if (const auto call = live::MeetingCallCatalog::detectCall(inputs)) {
    const bool fallback = !call->isConfirmed();
    writeOut("→ Decision: call — \"" + call->displayName.value_or("(frontmost app)") + " call\" (" + basisText(*call) +
             ")" + (fallback ? "; a fallback guess, so it would offer and never auto-start" : "") + ".\n");
  } else {
    writeOut("→ Decision: no call.\n");
  }
  writeOut("(The running app also waits for each app's first " + formatted("%.0f", {live::CallSessionTracker{}.window}) +
           " s of capture and decides once per call; this check decides once, now.)\n");
}

}  // namespace tessary::headless
