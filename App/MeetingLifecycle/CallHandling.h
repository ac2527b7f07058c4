// What the delegate does with a call that call detection reported: nothing,
// start recording it at once, or offer to record it.
#pragma once

#include <string_view>

namespace tessary::lifecycle {

// How a call was recognised.
enum class CallBasis { app, browserTitle, calendar, browserUnverified, legacyRule };

enum class CallDecision { ignore, startNow, offer };

// `autoArm` is the "meeting.autoArm" preference: "off", "auto", anything else offers.
CallDecision decideDetectedCall(std::string_view autoArm, CallBasis basis, bool meetingActive,
                                bool dictationHoldsCapture);

}  // namespace tessary::lifecycle
