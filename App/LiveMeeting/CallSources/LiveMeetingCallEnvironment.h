// Call evidence from this desktop: the sound server's recording streams, the
// processes behind them, the applications that own top-level X11 windows
// (regular applications) and their titles (else the names those windows give
// assistive technology over AT-SPI), and the calendar events around the
// present. Applications are keyed by the one identity table's bundle
// identifier, else their desktop-file id, else their binary name — the keys
// the ignore list uses too. Every failure becomes empty or unknown evidence.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Calendar/Records/CalendarProvider.h"
#include "App/LiveMeeting/Calls/MeetingAutoArm.h"
#include "App/LiveMeeting/Calls/MicCaptureProcesses.h"

namespace tessary::live {

struct MeetingCallCalendarScope {
  enum class Kind { only, all, none };
  Kind kind = Kind::all;
  std::set<std::string> calendars;  // only
  bool operator==(const MeetingCallCalendarScope&) const = default;

  // From the calendar settings in the support folder: unreadable gives none
  // (never widened to all), no selection gives all.
  static MeetingCallCalendarScope fromCalendarSettings(calendar::CalendarProviderKind providerKind);
};

// The key of an application on this desktop.
std::string appIdentityKey(const std::optional<std::string>& sandboxID, const std::optional<std::string>& windowClass,
                           const std::optional<std::string>& binary);

class LiveMeetingCallEnvironment final : public MeetingCallEnvironment {
 public:
  LiveMeetingCallEnvironment(std::function<MeetingCallCalendarScope()> calendarScope,
                             std::function<std::shared_ptr<calendar::CalendarProvider>()> calendarProvider);

  MicCaptureSnapshot micCapture() override;
  std::vector<std::string> runningApps() override;
  std::optional<std::string> appName(const std::string& bundleID) override;
  bool canReadTitles() override;
  std::vector<std::string> windowTitles(const std::string& bundleID) override;
  std::vector<CallCalendarEvent> calendarEvents(Date now) override;

 private:
  std::function<MeetingCallCalendarScope()> calendarScope_;
  std::function<std::shared_ptr<calendar::CalendarProvider>()> calendarProvider_;
};

}  // namespace tessary::live
