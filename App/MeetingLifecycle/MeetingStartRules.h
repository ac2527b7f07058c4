// The meeting start's own checks and the title it records. The models gate
// and the capture-busy refusal come from their owners and run after these.
#pragma once

#include <optional>
#include <string>

#include "App/MeetingLifecycle/MeetingPhase.h"

namespace tessary::lifecycle {

// The refusal of a start in this phase; none while idle.
std::optional<std::string> meetingStartPhaseRefusal(MeetingPhase phase);

// The given title without white space or line breaks at either end; none
// when no title was given (only spaces give empty text).
std::optional<std::string> pendingMeetingTitle(const std::optional<std::string>& title);

// The job's and the panel's title: the pending title unless empty, else "Meeting".
std::string meetingDisplayTitle(const std::optional<std::string>& pendingTitle);

// The panel's elapsed time of a recording meeting, "m:ss"; minutes do not
// wrap into hours ("75:00").
std::string meetingElapsedText(long long seconds);

}  // namespace tessary::lifecycle
