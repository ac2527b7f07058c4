// The in-meeting assistant bound to the process: the running meeting's
// durable recording, the routed on-device engine, the spoken-language
// preference, the user's vocabulary and the shared Gemma engine. The memory
// engine's grounded context comes from the caller, who owns its sources.
#pragma once

#include <functional>
#include <string>

#include "App/LiveMeeting/Assist/MeetingAssistant.h"
#include "App/LiveMeeting/Assist/MeetingSoFar.h"

namespace tessary::live {

MeetingSoFarServices processMeetingSoFarServices();
MeetingAssistantServices processAssistantServices(std::function<EarlierNotes(const std::string& query)> askContext);

}  // namespace tessary::live
