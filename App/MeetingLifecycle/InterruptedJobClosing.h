// How the launch recovery closes a meeting job that the application left
// unfinished when it quit or crashed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Capture/MeetingJob/MeetingJob.h"
#include "Capture/Spool/SpoolSession.h"

namespace tessary::lifecycle {

// The closed form of `job`: stages up to indexing become failed with a
// sentence saying what was kept and a recovery, `cancelling` becomes
// cancelled, terminal jobs stay as they are. Pure; `updatedAt` is stamped on
// every change.
capture::MeetingJob closeInterruptedJob(capture::MeetingJob job, bool hasAudio);

// Whether the job's meeting still has a recording: an interrupted spool
// session of its document, or "audio/<id>.wav" in the support folder. An id
// that cannot name a file has no recording.
bool jobHasAudio(const capture::MeetingJob& job, const std::filesystem::path& supportDirectory,
                 const std::vector<capture::SpoolSession>& interruptedSessions);

}  // namespace tessary::lifecycle
