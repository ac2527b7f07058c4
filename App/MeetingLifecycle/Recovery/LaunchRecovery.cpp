#include "App/MeetingLifecycle/Recovery/LaunchRecovery.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/InterruptedJobClosing.h"
#include "App/MeetingLifecycle/RecoveryTargets.h"
#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Files/PathSafety.h"
#include "Core/Log/Log.h"

namespace tessary::lifecycle {

using capture::MeetingJob;
using capture::SpoolSession;

namespace {

void logLine(const std::string& text) { log::line("AppDelegate", text); }

bool namesAFile(const std::string& id) {
  try {
    files::checkedPathComponent(id);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool isLive(const std::string& documentID, const LaunchRecoveryInput& input) {
  return std::find(input.liveDocumentIDs.begin(), input.liveDocumentIDs.end(), documentID) !=
         input.liveDocumentIDs.end();
}

}  // namespace

std::vector<SpoolSession> recoverInterruptedMeetings(MeetingJobBook& book, const LaunchRecoveryInput& input) {
  const auto listedJobs = book.listInterruptedJobs();
  const auto listedSessions =
      capture::MeetingAudioRecorder::interruptedSessions(input.supportDirectory / "meeting_sessions");
  if (listedJobs.empty() && listedSessions.empty()) return {};

  std::vector<MeetingJob> jobs;
  for (const auto& job : listedJobs) {
    if (isLive(job.documentID(), input) || !(job.startedAt < input.launchedAt)) continue;
    if (!namesAFile(job.documentID())) {
      logLine("interrupted meeting job skipped: its document id cannot name a file");
      continue;
    }
    jobs.push_back(job);
  }
  std::vector<SpoolSession> recordings;
  for (const auto& session : listedSessions) {
    if (isLive(session.documentID, input) || !(session.startedAt < input.launchedAt)) continue;
    if (!recoveryTargets(input.supportDirectory, session)) {
      logLine("interrupted recording skipped: its ids cannot name a file");
      continue;
    }
    recordings.push_back(session);
  }

  for (const auto& job : jobs) logLine("interrupted meeting job " + job.documentID() + " at " + job.statusLine());
  for (const auto& session : recordings) {
    logLine("interrupted recording " + session.id + " for " + session.documentID);
  }

  std::optional<MeetingJob> firstClosed;
  for (const auto& job : jobs) {
    MeetingJob closed = closeInterruptedJob(job, jobHasAudio(job, input.supportDirectory, recordings));
    if (closed != job) book.persist(closed);
    if (!firstClosed) firstClosed = closed;
  }
  if (firstClosed) book.adoptRecoveredJob(*firstClosed);
  return recordings;
}

bool rebuildInterruptedRecording(const SpoolSession& session, const std::filesystem::path& supportDirectory,
                                 docops::VaultWriters& writers, const std::function<void()>& waitBeforeRetry,
                                 const FinalizeSpool& finalize) {
  const auto targets = recoveryTargets(supportDirectory, session);
  if (!targets) {
    logLine("interrupted recording skipped: its ids cannot name a file");
    return false;
  }

  std::unique_ptr<docops::WriterTicket> ticket;
  while (true) {
    ticket = std::make_unique<docops::WriterTicket>("rebuilding an interrupted recording", writers);
    if (*ticket) break;
    ticket.reset();
    waitBeforeRetry();
  }

  std::error_code error;
  if (!std::filesystem::exists(targets->spoolRoot / session.id / "session.json", error)) return false;

  const auto outcome =
      (finalize ? finalize : FinalizeSpool(&capture::MeetingAudioRecorder::finalizeInterrupted))(
          session, targets->spoolRoot, targets->destination, targets->mixedTo);
  if (writers.erasure() != ticket->ticket()->erasure) return false;

  if (outcome.produced.empty()) {
    capture::MeetingAudioRecorder::resolve(session, targets->spoolRoot);
    return false;
  }
  // Audio dropped while recording cannot be brought back by converting
  // again, so a session whose outputs were all written is done with.
  if (outcome.wroteAllOutputs()) {
    capture::MeetingAudioRecorder::resolve(session, targets->spoolRoot);
    if (outcome.droppedWrites > 0) {
      logLine("interrupted recording " + session.id + ": " + MeetingJob::lostAudioReason(outcome.droppedWrites));
    }
    return true;
  }
  logLine("interrupted recording " + session.id +
          " only partly recovered: " + outcome.firstFailure.value_or("unknown"));
  return false;
}

std::string recordingRecoveredLine(const SpoolSession& session, bool written) {
  return "[AppDelegate] interrupted recording " + session.id + ": " +
         (written ? "assets written" : "nothing to recover");
}

}  // namespace tessary::lifecycle
