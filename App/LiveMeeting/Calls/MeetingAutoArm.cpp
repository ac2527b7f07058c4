#include "App/LiveMeeting/Calls/MeetingAutoArm.h"

#include "Core/Runtime/Clock.h"
#include "Core/Text/Text.h"

namespace tessary::live {

MeetingAutoArm::MeetingAutoArm(std::shared_ptr<MeetingCallEnvironment> environment)
    : environment_(std::move(environment)) {}

MeetingAutoArm::~MeetingAutoArm() { stop(); }

void MeetingAutoArm::start() {
  std::lock_guard lock(taskMutex_);
  if (task_) task_->cancel();
  std::weak_ptr<MeetingAutoArm> weak = weak_from_this();
  task_ = spawnThread([weak] {
    while (!isCancelled()) {
      if (auto detector = weak.lock()) {
        detector->poll();
      } else {
        return;
      }
      try {
        Clock::current()->sleepFor(ClockKind::monotonic, std::chrono::seconds(3));
      } catch (const TessaryError&) {
        // Cancelled while asleep: the loop's check ends it.
      }
    }
  });
}

void MeetingAutoArm::stop() {
  std::lock_guard lock(taskMutex_);
  if (task_) task_->cancel();
  task_.reset();
}

void MeetingAutoArm::poll() {
  if (!isEnabled()) {
    tracker_.sessions.clear();
    return;
  }
  const Date now = clock ? clock() : Clock::current()->wallNow();
  const MicCaptureSnapshot snapshot = environment_->micCapture();
  std::set<std::string> keys;
  if (snapshot.capturingApps) {
    keys.insert(snapshot.capturingApps->begin(), snapshot.capturingApps->end());
  } else if (snapshot.micLive) {
    keys.insert(CallSessionTracker::kWildcard);
  }
  const bool busy = isBusy();
  const std::vector<std::string> armed = tracker_.observe(keys, now, busy);
  if (armed.empty()) return;
  std::optional<std::vector<std::string>> capturing;
  if (std::find(armed.begin(), armed.end(), CallSessionTracker::kWildcard) == armed.end()) capturing = armed;
  const MeetingCallInputs inputs = gatherInputs(capturing, snapshot.micLive, ignoredApps(), now);
  const auto call = MeetingCallCatalog::detectCall(inputs);
  if (!call) return;
  tracker_.latch(keys);
  if (onDetected) onDetected(*call);
}

MeetingCallInputs MeetingAutoArm::gatherInputs(const std::optional<std::vector<std::string>>& capturing, bool micLive,
                                               const std::set<std::string>& ignoredApps, Date now) {
  MeetingCallInputs inputs;
  inputs.capturingApps = capturing;
  inputs.micLive = micLive;
  inputs.ignoredApps = ignoredApps;
  inputs.now = now;
  if (!capturing) {
    inputs.runningApps = environment_->runningApps();
    return inputs;
  }
  std::set<std::string> ignored;
  for (const auto& app : ignoredApps) ignored.insert(text::lowercased(app));
  std::vector<std::string> considered;
  for (const auto& app : *capturing) {
    if (!ignored.count(text::lowercased(app))) considered.push_back(app);
  }
  for (const auto& app : considered) {
    if (auto name = environment_->appName(app)) inputs.appNames[app] = *name;
  }
  for (const auto& app : considered) {
    if (MeetingCallCatalog::dedicatedApp(app)) return inputs;
  }
  std::vector<std::string> browsers;
  for (const auto& app : considered) {
    if (auto id = MeetingCallCatalog::browserBundleID(app)) browsers.push_back(*id);
  }
  if (browsers.empty()) return inputs;
  for (const auto& browser : browsers) {
    if (!inputs.appNames.count(browser)) {
      if (auto name = environment_->appName(browser)) inputs.appNames[browser] = *name;
    }
  }
  inputs.canReadTitles = environment_->canReadTitles();
  if (inputs.canReadTitles) {
    for (const auto& browser : browsers) inputs.browserTitles[browser] = environment_->windowTitles(browser);
  }
  inputs.calendarEvents = environment_->calendarEvents(now);
  return inputs;
}

std::vector<std::string> MeetingAutoArm::loadIgnoredApps(const std::optional<json::Value>& stored) {
  std::vector<std::string> list;
  if (stored && stored->is_array()) {
    for (const auto& element : *stored) {
      if (!element.is_string()) {
        list.clear();
        break;
      }
      list.push_back(element.get<std::string>());
    }
  }
  return mergeIgnoredApps(list, {}, std::nullopt);
}

std::vector<std::string> MeetingAutoArm::mergeIgnoredApps(const std::vector<std::string>& adding,
                                                          const std::vector<std::string>& existing,
                                                          const std::optional<std::string>& excluding) {
  std::vector<std::string> result = existing;
  std::set<std::string> seen;
  for (const auto& entry : existing) seen.insert(text::lowercased(entry));
  const std::optional<std::string> excluded =
      excluding ? std::optional<std::string>(text::lowercased(*excluding)) : std::nullopt;
  for (const auto& raw : adding) {
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(raw);
    if (trimmed.empty()) continue;
    const std::string key = text::lowercased(trimmed);
    if (excluded && key == *excluded) continue;
    if (seen.insert(key).second) result.push_back(trimmed);
  }
  return result;
}

std::vector<std::string> MeetingAutoArm::removingIgnoredApp(const std::string& bundleID,
                                                            const std::vector<std::string>& list) {
  const std::string key = text::lowercased(bundleID);
  std::vector<std::string> result;
  for (const auto& entry : list) {
    if (text::lowercased(entry) != key) result.push_back(entry);
  }
  return result;
}

}  // namespace tessary::live
