#include "App/LiveMeeting/CallSources/LiveMeetingCallEnvironment.h"

#include <unistd.h>

#include <map>

#include "App/Calendar/Area/CalendarSettings.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Modes/Dictation/AppIdentities.h"
#include "Platform/CallEvidence/AccessibleFrames.h"
#include "Platform/CallEvidence/DesktopEntries.h"
#include "Platform/CallEvidence/ProcessInfo.h"
#include "Platform/CallEvidence/PulseEvidence.h"
#include "Platform/CallEvidence/TopLevelWindows.h"

namespace tessary::live {
namespace {

namespace evidence = platform::callevidence;

std::optional<std::string> known(const std::optional<std::string>& name) {
  if (!name || name->empty()) return std::nullopt;
  if (auto id = bundleIDForAppIdentity(*name)) return std::string(*id);
  return std::nullopt;
}

struct WindowedApp {
  MicCaptureProcesses::RunningApp app;
  std::vector<std::string> titles;
};

// The applications owning top-level windows, one per process, in window order.
std::optional<std::vector<WindowedApp>> windowedApps() {
  const auto windows = evidence::topLevelWindows();
  if (!windows) return std::nullopt;
  std::vector<WindowedApp> apps;
  std::map<std::int32_t, std::size_t> byPID;
  for (const auto& window : *windows) {
    if (window.pid < 1) continue;
    auto found = byPID.find(window.pid);
    if (found == byPID.end()) {
      const auto sandbox = evidence::sandboxAppID(window.pid);
      const auto binary = evidence::processName(window.pid);
      const std::optional<std::string> windowClass =
          window.className.empty() ? std::nullopt : std::optional<std::string>(window.className);
      const auto entry = evidence::desktopEntryFor(sandbox, windowClass, binary);
      std::string name = entry ? entry->name : window.className;
      apps.push_back({{window.pid, appIdentityKey(sandbox, windowClass, binary), name, true}, {}});
      found = byPID.emplace(window.pid, apps.size() - 1).first;
    }
    if (!window.title.empty()) apps[found->second].titles.push_back(window.title);
  }
  return apps;
}

class DesktopProbe final : public MicCaptureProcesses::CaptureProbe {
 public:
  explicit DesktopProbe(std::vector<WindowedApp> apps) : apps_(std::move(apps)) { pulse_ = evidence::readPulseEvidence(); }

  bool defaultInputLive() override { return pulse_ && pulse_->defaultSourceRunning; }
  std::optional<std::vector<MicCaptureProcesses::Process>> capturing() override {
    if (!pulse_) return std::nullopt;
    std::vector<MicCaptureProcesses::Process> processes;
    for (const auto& stream : pulse_->capturing) {
      // A stream without a client process is the sound system's own.
      if (stream.pid < 1) {
        processes.push_back({-1, std::nullopt});
        continue;
      }
      std::optional<std::string> sandbox = evidence::sandboxAppID(stream.pid);
      if (!sandbox) sandbox = stream.appID;
      std::optional<std::string> binary = stream.binary;
      if (!binary) binary = evidence::processName(stream.pid);
      processes.push_back({stream.pid, appIdentityKey(sandbox, std::nullopt, binary)});
    }
    return processes;
  }
  std::vector<MicCaptureProcesses::RunningApp> runningApps() override {
    std::vector<MicCaptureProcesses::RunningApp> running;
    for (const auto& entry : apps_) running.push_back(entry.app);
    return running;
  }
  std::optional<std::int32_t> parentPID(std::int32_t pid) override { return evidence::parentPID(pid); }
  std::int32_t ownPID() override { return static_cast<std::int32_t>(::getpid()); }
  std::string ownBundleID() override { return std::string(shell::kBundleID); }

 private:
  std::vector<WindowedApp> apps_;
  std::optional<evidence::PulseEvidence> pulse_;
};

}  // namespace

std::string appIdentityKey(const std::optional<std::string>& sandboxID, const std::optional<std::string>& windowClass,
                           const std::optional<std::string>& binary) {
  if (auto id = known(sandboxID)) return *id;
  const auto entry = evidence::desktopEntryFor(sandboxID, windowClass, binary);
  if (entry) {
    if (auto id = known(entry->id)) return *id;
  }
  if (auto id = known(windowClass)) return *id;
  if (auto id = known(binary)) return *id;
  if (sandboxID && !sandboxID->empty()) return *sandboxID;
  if (entry) return entry->id;
  return binary.value_or("");
}

MeetingCallCalendarScope MeetingCallCalendarScope::fromCalendarSettings(calendar::CalendarProviderKind providerKind) {
  std::optional<calendar::CalendarSettings> settings;
  try {
    settings = calendar::readCalendarSettings(shell::appSupportDirectory());
  } catch (...) {
    return {Kind::none, {}};
  }
  if (!settings || !settings->selection) return {Kind::all, {}};
  return {Kind::only, settings->selection->enabledCalendarIDs(providerKind)};
}

LiveMeetingCallEnvironment::LiveMeetingCallEnvironment(
    std::function<MeetingCallCalendarScope()> calendarScope,
    std::function<std::shared_ptr<calendar::CalendarProvider>()> calendarProvider)
    : calendarScope_(std::move(calendarScope)), calendarProvider_(std::move(calendarProvider)) {}

MicCaptureSnapshot LiveMeetingCallEnvironment::micCapture() {
  DesktopProbe probe(windowedApps().value_or(std::vector<WindowedApp>{}));
  return MicCaptureProcesses::snapshot(probe);
}

std::vector<std::string> LiveMeetingCallEnvironment::runningApps() {
  std::vector<std::string> ids;
  for (const auto& entry : windowedApps().value_or(std::vector<WindowedApp>{})) {
    if (entry.app.bundleID && !entry.app.bundleID->empty() &&
        std::find(ids.begin(), ids.end(), *entry.app.bundleID) == ids.end()) {
      ids.push_back(*entry.app.bundleID);
    }
  }
  return ids;
}

std::optional<std::string> LiveMeetingCallEnvironment::appName(const std::string& bundleID) {
  for (const auto& entry : windowedApps().value_or(std::vector<WindowedApp>{})) {
    if (entry.app.bundleID == bundleID && !entry.app.name.empty()) return entry.app.name;
  }
  return std::nullopt;
}

bool LiveMeetingCallEnvironment::canReadTitles() {
  return evidence::topLevelWindows().has_value() || evidence::accessibilityBusAnswers();
}

std::vector<std::string> LiveMeetingCallEnvironment::windowTitles(const std::string& bundleID) {
  std::vector<std::string> titles;
  std::set<std::int32_t> pids;
  for (const auto& entry : windowedApps().value_or(std::vector<WindowedApp>{})) {
    if (entry.app.bundleID != bundleID) continue;
    pids.insert(entry.app.pid);
    titles.insert(titles.end(), entry.titles.begin(), entry.titles.end());
  }
  // Windows without X titles may still name themselves to assistive technology.
  if (titles.empty() && !pids.empty()) titles = evidence::accessibleFrameTitles(pids).value_or(std::vector<std::string>{});
  return titles;
}

std::vector<CallCalendarEvent> LiveMeetingCallEnvironment::calendarEvents(Date now) {
  const auto provider = calendarProvider_ ? calendarProvider_() : nullptr;
  if (!provider || provider->authorization() != calendar::CalendarAuthorization::authorized) return {};
  const MeetingCallCalendarScope scope = calendarScope_();
  if (scope.kind == MeetingCallCalendarScope::Kind::none) return {};
  std::optional<std::set<std::string>> calendars;
  if (scope.kind == MeetingCallCalendarScope::Kind::only) calendars = scope.calendars;
  std::vector<calendar::ProviderEvent> events;
  try {
    events = provider->events(now.adding(-60), now.adding(300), calendars);
  } catch (...) {
    return {};
  }
  std::vector<CallCalendarEvent> result;
  for (const auto& event : events) {
    result.push_back({event.start, event.end, event.isAllDay, event.status == calendar::CalendarEventStatus::cancelled,
                      event.participation == calendar::CalendarParticipation::declined,
                      MeetingCallCatalog::service(event.joinURL, event.location, event.notes)});
  }
  return result;
}

}  // namespace tessary::live
