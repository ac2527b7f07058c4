// "--check-autoarm": one sample of the call evidence (who holds the
// microphone, browser titles, calendar events, the ignore list and the
// setting), each piece printed, and the call-detection decision on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/LiveMeeting/Calls/MeetingAutoArm.h"

namespace tessary::headless {

struct AutoarmReadings {
  std::vector<std::string> ignoredApps;  // as stored
  std::string autoArmSetting;
  bool screenRecording = false;
  bool accessibility = false;
  bool calendarReadable = false;
  Date now;
};

void runCheckAutoarm(const std::shared_ptr<live::MeetingCallEnvironment>& environment, const AutoarmReadings& readings);

}  // namespace tessary::headless
