#include "App/MeetingLifecycle/InterruptedJobClosing.h"
#include "App/MeetingLifecycle/RecoveryTargets.h"

#include <gtest/gtest.h>

#include <fstream>

#include "App/MeetingLifecycle/tests/TempFolder.h"

namespace tessary::lifecycle {
namespace {

using capture::MeetingJob;
using FS = MeetingJob::FailedStage;
using R = MeetingJob::Recovery;
using Stage = MeetingJob::Stage;

const std::string T1 =
    "Tessary closed while this meeting was recording. The audio captured up to then is saved — rebuild the "
    "meeting from it.";
const std::string T2 = "Tessary closed while this meeting was recording, and no audio from it was saved.";
const std::string T3 =
    "Tessary closed before this meeting finished processing. The recording is saved — rebuild the meeting from it.";
const std::string T4 =
    "Tessary closed before this meeting finished processing, and there is no recording to rebuild it from.";
const std::string T5 = "Tessary closed before this step finished. Your transcript is saved — retry this step.";

TEST(InterruptedJobClosing, EachStageClosesWithWhatWasKept) {
  struct Row {
    Stage stage;
    bool transcriptSaved;
    bool hasAudio;
    FS failedAt;
    std::string reason;
    R recovery;
  };
  const Row rows[] = {
      {Stage::starting(), false, true, FS::starting, T1, R::reprocessRecording},
      {Stage::starting(), false, false, FS::starting, T2, R::none},
      {Stage::recording(), false, true, FS::capture, T1, R::reprocessRecording},
      {Stage::recording(), false, false, FS::capture, T2, R::none},
      {Stage::finalizingAudio(), false, true, FS::finalizingAudio, T3, R::reprocessRecording},
      {Stage::transcribing(3, 9), false, false, FS::transcribing, T4, R::none},
      {Stage::diarizing(), true, false, FS::diarizing, T5, R::retrySpeakers},
      {Stage::diarizing(), false, true, FS::diarizing, T3, R::reprocessRecording},
      {Stage::summarizing(), true, true, FS::summarizing, T5, R::retrySummary},
      {Stage::summarizing(), false, false, FS::summarizing, T4, R::none},
      {Stage::extractingMemory(), true, false, FS::extractingMemory, T5, R::retryMemory},
      {Stage::indexing(), true, true, FS::indexing, T5, R::retryIndexing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.stage.caseName()) + (row.transcriptSaved ? " transcript" : "") +
                 (row.hasAudio ? " audio" : ""));
    MeetingJob job("doc-1", "Standup", row.stage, Date::fromSystemClock({}));
    if (row.transcriptSaved) job.markSucceeded(FS::transcribing);
    const MeetingJob closed = closeInterruptedJob(job, row.hasAudio);
    const auto* failed = closed.stage.as<Stage::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->stage, row.failedAt);
    EXPECT_EQ(failed->reason, row.reason);
    EXPECT_EQ(failed->recovery, row.recovery);
  }
}

TEST(InterruptedJobClosing, CancellingBecomesCancelledAndTerminalJobsStay) {
  MeetingJob cancelling("doc-1", "Standup", Stage::cancelling(), Date::fromSystemClock({}));
  cancelling.markSucceeded(FS::transcribing);
  EXPECT_EQ(closeInterruptedJob(cancelling, false).stage, Stage::cancelled(false, true));
  EXPECT_EQ(closeInterruptedJob(cancelling, true).stage, Stage::cancelled(true, true));

  for (const Stage& terminal : {Stage::completed(), Stage::cancelled(false, false),
                                Stage::failed(FS::summarizing, "x", R::retrySummary)}) {
    const MeetingJob job("doc-1", "Standup", terminal, Date::fromSystemClock({}));
    EXPECT_EQ(closeInterruptedJob(job, true), job);
  }
}

TEST(InterruptedJobClosing, AudioCountsFromSpoolOrMixedFileAndBadIdsHaveNone) {
  test::TempFolder support;
  std::filesystem::create_directories(support.path() / "audio");
  std::ofstream(support.path() / "audio" / "with-file.wav") << "RIFF";
  std::ofstream(support.path() / "secret.wav") << "RIFF";
  capture::SpoolSession session{.id = "s1", .documentID = "with-spool"};

  const auto job = [](const char* id) { return MeetingJob(id, "t", Stage::recording(), Date::fromSystemClock({})); };
  EXPECT_TRUE(jobHasAudio(job("with-file"), support.path(), {}));
  EXPECT_TRUE(jobHasAudio(job("with-spool"), support.path(), {session}));
  EXPECT_FALSE(jobHasAudio(job("nothing"), support.path(), {session}));
  EXPECT_FALSE(jobHasAudio(job("../secret"), support.path(), {}));
}

TEST(RecoveryTargets, IdsFromDiskAreCheckedBeforeTheyBecomePaths) {
  const std::filesystem::path support = "/support";
  const auto targets = recoveryTargets(support, {.id = "s1", .documentID = "doc-1"});
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->spoolRoot, support / "meeting_sessions");
  EXPECT_EQ(targets->mixedTo, support / "audio" / "doc-1.wav");
  EXPECT_EQ(targets->destination(ChunkSource::mixed), support / "audio" / "doc-1.wav");
  EXPECT_EQ(targets->destination(ChunkSource::you), support / "audio" / "doc-1.you.wav");
  EXPECT_EQ(targets->destination(ChunkSource::others), support / "audio" / "doc-1.others.wav");

  const capture::SpoolSession bad[] = {
      {.id = "s1", .documentID = "../../home/user/.bashrc"}, {.id = "s1", .documentID = ""},
      {.id = "s1", .documentID = ".."}, {.id = "..", .documentID = "doc-1"},
      {.id = "s1", .documentID = std::string("doc\0x", 5)}};
  for (const auto& session : bad) {
    SCOPED_TRACE(session.id + " / " + session.documentID);
    EXPECT_FALSE(recoveryTargets(support, session));
  }
}

}  // namespace
}  // namespace tessary::lifecycle
