#include "App/DiagnosticCommands/Verbs/CheckAutoarmVerb.h"

#include <algorithm>
#include <set>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/LiveMeeting/Calls/CallSessionTracker.h"
#include "App/LiveMeeting/Calls/MeetingCallCatalog.h"
#include "Core/Text/Text.h"

namespace tessary::headless {
namespace {

namespace Catalog = live::MeetingCallCatalog;

std::string yesNo(bool value) { return value ? "yes" : "no"; }

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string basisText(const live::MeetingCall& call) {
  using Basis = live::MeetingCall::Basis;
  std::string name;
  switch (call.basis) {
    case Basis::app: name = "app"; break;
    case Basis::browserTitle: name = "browserTitle"; break;
    case Basis::calendar: name = "calendar"; break;
    case Basis::browserUnverified: name = "browserUnverified"; break;
    case Basis::legacyRule: return "legacyRule";
  }
  return name + "(\"" + call.bundleID.value_or("") + "\")";
}

// The service of the first title, in order, that a title rule matches.
std::string titleLabel(const std::vector<std::string>& titles) {
  for (const auto& title : titles) {
    const auto trimmed = text::trimmingWhitespaceAndNewlines(title);
    if (trimmed.empty()) continue;
    if (const auto service = Catalog::titleService(trimmed)) return *service;
  }
  return "none";
}

std::string calendarLine(const live::MeetingCallInputs& sample, const std::vector<std::string>& ignored) {
  std::set<std::string> loweredIgnored;
  for (const auto& id : ignored) loweredIgnored.insert(text::lowercased(id));
  bool anyBrowser = false;
  bool anyDedicated = false;
  for (const auto& id : sample.capturingApps.value_or(std::vector<std::string>{})) {
    if (loweredIgnored.count(text::lowercased(id))) continue;
    anyBrowser = anyBrowser || Catalog::browserBundleID(id).has_value();
    anyDedicated = anyDedicated || Catalog::dedicatedApp(id).has_value();
  }
  if (!anyBrowser || anyDedicated) return "not checked";
  return Catalog::calendarService(sample.calendarEvents, sample.now).value_or("none");
}

}  // namespace

void runCheckAutoarm(const CheckAutoarmInputs& inputs) {
  auto& environment = *inputs.environment;
  const auto snapshot = environment.micCapture();
  // Asked afresh, not taken from the snapshot.
  writeOut("Mic live (default input): " + yesNo(environment.micCapture().micLive) + "\n");
  if (snapshot.capturingApps)
    writeOut("Capturing apps: " + (snapshot.capturingApps->empty() ? std::string("none") : joined(*snapshot.capturingApps)) +
             "\n");
  else
    writeOut("Capturing apps: unknown (process list unreadable, or no capturing process could be named)\n");
  if (snapshot.unattributedCount >= 1)
    writeOut("Unattributed capturing processes: " + std::to_string(snapshot.unattributedCount) + "\n");
  writeOut("Title reading: Screen Recording " + yesNo(inputs.screenRecording) + ", Accessibility " +
           yesNo(inputs.accessibility) + "\n");
  writeOut("Calendar readable: " + yesNo(inputs.calendarReadable) +
           " (all calendars; the Calendar selection is not applied here)\n");

  const std::set<std::string> ignoredSet(inputs.ignoredApps.begin(), inputs.ignoredApps.end());
  live::MeetingAutoArm autoArm(inputs.environment);
  const auto sample = autoArm.gatherInputs(snapshot.capturingApps, snapshot.micLive, ignoredSet, inputs.now);

  if (sample.browserTitles.empty()) writeOut("Browser title match: not checked\n");
  for (const auto& [bundleID, titles] : sample.browserTitles)  // a map: ascending identifiers
    writeOut("Browser title match (" + bundleID + "): " + titleLabel(titles) + "\n");
  writeOut("Calendar match: " + calendarLine(sample, inputs.ignoredApps) + "\n");
  writeOut("Ignore list: " + (inputs.ignoredApps.empty() ? std::string("empty") : joined(inputs.ignoredApps)) + "\n");
  writeOut("Setting (meeting.autoArm): " + inputs.autoArmSetting + "\n");

  if (const auto call = Catalog::detectCall(sample)) {
    const bool fallback = !call->isConfirmed();
    writeOut("→ Decision: call — \"" + call->displayName.value_or("(frontmost app)") + " call\" (" + basisText(*call) +
             ")" + (fallback ? "; a fallback guess, so it would offer and never auto-start" : "") + ".\n");
  } else {
    writeOut("→ Decision: no call.\n");
  }
  writeOut("(The running app also waits for each app's first " +
           std::to_string(static_cast<int>(live::CallSessionTracker{}.window)) + " s of " +
           "capture and decides once per call; this check decides once, now.)\n");
}

}  // namespace tessary::headless
