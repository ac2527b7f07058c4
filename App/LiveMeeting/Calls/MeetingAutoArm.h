// Notices that the user joined an online call: every 3 seconds it asks the
// evidence sources which applications capture the microphone, keeps a call
// session per application, and during each session's first 25 seconds asks
// the catalogue whether a call is under way. Each recognised call is handed
// on once per session.
//
// The cycles run on a polling thread of their own, one at a time; the
// handlers are called there, so an owner that lives on the GUI thread hops to
// it in `onDetected`.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/LiveMeeting/Calls/CallSessionTracker.h"
#include "App/LiveMeeting/Calls/MeetingCallCatalog.h"
#include "Core/Json/Json.h"
#include "Core/Runtime/Task.h"

namespace tessary::live {

struct MicCaptureSnapshot {
  bool micLive = false;
  std::optional<std::vector<std::string>> capturingApps;  // none: unknown
  int unattributedCount = 0;
  bool operator==(const MicCaptureSnapshot&) const = default;
};

// The evidence sources. Failures become empty or unknown evidence.
class MeetingCallEnvironment {
 public:
  virtual ~MeetingCallEnvironment() = default;
  virtual MicCaptureSnapshot micCapture() = 0;
  virtual std::vector<std::string> runningApps() = 0;
  virtual std::optional<std::string> appName(const std::string& bundleID) = 0;
  virtual bool canReadTitles() = 0;
  virtual std::vector<std::string> windowTitles(const std::string& bundleID) = 0;
  virtual std::vector<CallCalendarEvent> calendarEvents(Date now) = 0;
};

class MeetingAutoArm : public std::enable_shared_from_this<MeetingAutoArm> {
 public:
  explicit MeetingAutoArm(std::shared_ptr<MeetingCallEnvironment> environment);
  ~MeetingAutoArm();

  std::function<void(const MeetingCall&)> onDetected;
  std::function<bool()> isBusy = [] { return false; };
  std::function<bool()> isEnabled = [] { return true; };
  std::function<std::set<std::string>()> ignoredApps = [] { return std::set<std::string>{}; };
  std::function<Date()> clock;  // the current task's clock when empty

  // Starts polling (cancelling an earlier loop): a cycle at once, then one 3 s
  // after each cycle ends, on the monotonic clock.
  void start();
  void stop();
  void poll();
  MeetingCallInputs gatherInputs(const std::optional<std::vector<std::string>>& capturing, bool micLive,
                                 const std::set<std::string>& ignoredApps, Date now);

  const CallSessionTracker& tracker() const { return tracker_; }

  // The stored "meeting.ignoredApps": empty when missing or when any element is not a string.
  static std::vector<std::string> loadIgnoredApps(const std::optional<json::Value>& stored);
  static std::vector<std::string> mergeIgnoredApps(const std::vector<std::string>& adding,
                                                   const std::vector<std::string>& existing,
                                                   const std::optional<std::string>& excluding);
  static std::vector<std::string> removingIgnoredApp(const std::string& bundleID,
                                                     const std::vector<std::string>& list);

 private:
  std::shared_ptr<MeetingCallEnvironment> environment_;
  CallSessionTracker tracker_;
  std::mutex taskMutex_;
  std::optional<Task<void>> task_;
};

}  // namespace tessary::live
