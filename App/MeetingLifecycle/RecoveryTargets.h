// Where the launch recovery writes an interrupted meeting recording. The ids
// come from "session.json" on disk, so each is checked before it becomes part
// of a path; a session with an id that cannot name a file is skipped.
#pragma once

#include <filesystem>
#include <optional>

#include "Capture/Spool/MeetingAudioRecorder.h"

namespace tessary::lifecycle {

struct RecoveryTargets {
  std::filesystem::path spoolRoot;                        // <support>/meeting_sessions
  capture::MeetingAudioRecorder::Destination destination;  // per channel, in <support>/audio
  std::filesystem::path mixedTo;                          // <support>/audio/<document>.wav
};

// None when the session's id or document id cannot name a file.
std::optional<RecoveryTargets> recoveryTargets(const std::filesystem::path& supportDirectory,
                                               const capture::SpoolSession& session);

}  // namespace tessary::lifecycle
