#include "App/MeetingLifecycle/CallHandling.h"

namespace tessary::lifecycle {

CallDecision decideDetectedCall(std::string_view autoArm, CallBasis basis, bool meetingActive,
                                bool dictationHoldsCapture) {
  if (meetingActive || dictationHoldsCapture || autoArm == "off") return CallDecision::ignore;
  const bool verified = basis == CallBasis::app || basis == CallBasis::browserTitle || basis == CallBasis::calendar;
  if (autoArm == "auto" && verified) return CallDecision::startNow;
  return CallDecision::offer;
}

}  // namespace tessary::lifecycle
