// "--check-autoarm": one sample of the evidence call detection uses, each
// piece printed, and the decision its rule takes on that one sample. Asks for
// nothing and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/LiveMeeting/Calls/MeetingAutoArm.h"
#include "Core/Base/Date.h"

namespace tessary::headless {

struct CheckAutoarmInputs {
  // Over every calendar of the system, whatever the application selected.
  std::shared_ptr<live::MeetingCallEnvironment> environment;
  std::vector<std::string> ignoredApps;  // as stored
  std::string autoArmSetting;
  bool screenRecording = false;
  bool accessibility = false;
  bool calendarReadable = false;
  Date now;
};

void runCheckAutoarm(const CheckAutoarmInputs& inputs);

}  // namespace tessary::headless
