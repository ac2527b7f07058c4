// Recovery of meetings cut short by a crash, a forced quit or a power loss:
// at launch every interrupted job is closed with a sentence saying what was
// kept, and every interrupted spool session is turned into the document's
// audio files. Ids read from job files and "session.json" become paths, so
// each is checked first; a job or session whose id cannot name a file is
// skipped with a log line.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/MeetingLifecycle/MeetingJobBook.h"
#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Base/Date.h"

namespace tessary::docops {
class VaultWriters;
}

namespace tessary::lifecycle {

struct LaunchRecoveryInput {
  std::filesystem::path supportDirectory;
  // When the delegate was created: traces started later are this run's own.
  Date launchedAt;
  // The published job's document and the running meeting's, when present.
  std::vector<std::string> liveDocumentIDs;
};

// Closes the interrupted jobs (saving those that change), publishes the first
// closed one when no job is published, and answers the interrupted recordings
// to finalize, in listing order.
std::vector<capture::SpoolSession> recoverInterruptedMeetings(MeetingJobBook& book, const LaunchRecoveryInput& input);

// Converts a session's spool; the delegate runs it off the main thread.
using FinalizeSpool = std::function<capture::SpoolFinalizeOutcome(
    const capture::SpoolSession&, const std::filesystem::path& root,
    const capture::MeetingAudioRecorder::Destination&, const std::filesystem::path& mixedTo)>;

// Turns one interrupted session's spool into the document's audio files under
// a library-write ticket; waits with `waitBeforeRetry` (0.5 s) while the
// library is held for exporting or deleting all data. True when every file
// was written. An erase of all data while converting leaves the session as it
// was. `finalize` defaults to the recorder's own conversion.
bool rebuildInterruptedRecording(const capture::SpoolSession& session, const std::filesystem::path& supportDirectory,
                                 docops::VaultWriters& writers, const std::function<void()>& waitBeforeRetry,
                                 const FinalizeSpool& finalize = {});

// "[AppDelegate] interrupted recording <id>: assets written" or "…: nothing to recover".
std::string recordingRecoveredLine(const capture::SpoolSession& session, bool written);

}  // namespace tessary::lifecycle
