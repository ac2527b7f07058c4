// "--recover-meeting": a stored meeting rebuilt from its saved recording
// (re-transcribed, speakers, summary, memory, index), replacing the
// transcript it has, with a report of what the rebuild achieved.
#pragma once

#include <functional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/LiveMeeting/Recovery/MeetingRecovery.h"

namespace tessary::headless {

// The rebuild of the meeting, an existing transcript replaced.
using MeetingRebuild = std::function<live::MeetingRecovery::Result(const std::string& id)>;

void runRecoverMeetingVerb(const Value& id, const MeetingRebuild& rebuild);

}  // namespace tessary::headless
