// Stage retry, rebuild, dismissal, launch recovery of an interrupted meeting
// and the handlers after all data is deleted.
#include <qcoro/qcorotask.h>

#include <fstream>

#include "App/DocumentOperations/VaultWriters.h"
#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Log/Log.h"
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

using MeetingJob = capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;
using Stage = MeetingJob::Stage;

class MeetingRecovery : public DelegateFixture {
 protected:
  void storeFailedJob(const std::string& id, FailedStage stage, MeetingJob::Recovery recoveryKind) {
    MeetingJob job(id, "Review", Stage::starting(), Date::fromReferenceSeconds(500));
    job.fail(stage, "it broke", recoveryKind);
    capture::MeetingJobStore::save(job, capture::MeetingJobStore::root(folder.path()));
  }
  const Stage::Failed* failed(const AppDelegate& d) {
    return d.meetingJob() ? std::get_if<Stage::Failed>(&d.meetingJob()->stage.value()) : nullptr;
  }
  std::vector<std::string> lines;
  log::ScopedSink sink{[this](std::string_view line) { lines.emplace_back(line); }};
  bool logged(const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }
};

TEST_F(MeetingRecovery, SummaryRetryCompletesRemovesAndExports) {
  storeFailedJob("doc_r", FailedStage::summarizing, MeetingJob::Recovery::retrySummary);
  recovery->gate.close();
  auto& d = make();
  d.retryStage(StageRetry::summary, "doc_r", "Review");
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::recovering);
  ASSERT_TRUE(d.meetingJob());
  EXPECT_TRUE(d.meetingJob()->stage.is<Stage::Summarizing>());
  EXPECT_EQ(d.startMeeting(), "The last meeting is still being processed. Try again in a moment.");
  recovery->gate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  EXPECT_FALSE(d.meetingJob());
  EXPECT_FALSE(std::filesystem::exists(jobFile("doc_r")));
  EXPECT_TRUE(log.has("summaryReady"));
  EXPECT_EQ(d.meetingsRevision(), 1);
}

TEST_F(MeetingRecovery, FailedRetryOffersItAgain) {
  storeFailedJob("doc_r", FailedStage::diarizing, MeetingJob::Recovery::retrySpeakers);
  recovery->retryFailure = "Couldn’t tell the speakers apart. The transcript is unchanged.";
  auto& d = make();
  d.retryStage(StageRetry::speakers, "doc_r", "Review");
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  ASSERT_TRUE(failed(d));
  EXPECT_EQ(failed(d)->stage, FailedStage::diarizing);
  EXPECT_EQ(failed(d)->recovery, MeetingJob::Recovery::retrySpeakers);
  EXPECT_FALSE(log.has("summaryReady"));
}

TEST_F(MeetingRecovery, RetryWhileTheMicrophoneIsHeldIsRefusedQuietly) {
  storeFailedJob("doc_r", FailedStage::summarizing, MeetingJob::Recovery::retrySummary);
  const auto token = owner.acquire(AudioOwner::Holder::inAppMic);
  auto& d = make();
  d.retryStage(StageRetry::summary, "doc_r", "Review");
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::idle);
  EXPECT_FALSE(d.meetingJob());
  EXPECT_TRUE(logged("[AppDelegate] stage retry refused — audio busy"));
  owner.release(*token);
}

TEST_F(MeetingRecovery, RebuildFoldsWhatWasRebuilt) {
  std::filesystem::create_directories(folder.path() / "audio");
  std::ofstream(folder.path() / "audio" / "doc_r.wav") << "RIFF";
  recovery->rebuilt = RebuildResult{0, false, false, "Confirm replacing the transcript first."};
  recovery->gate.close();
  auto& d = make();
  d.rebuildMeeting("doc_r", "Review", false);
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::recovering);
  recovery->gate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  ASSERT_TRUE(failed(d));
  EXPECT_EQ(failed(d)->reason, "Confirm replacing the transcript first.");
  EXPECT_EQ(failed(d)->recovery, MeetingJob::Recovery::reprocessRecording);
  EXPECT_FALSE(log.has("summaryReady"));

  recovery->rebuilt = RebuildResult{8, true, true, std::nullopt};
  d.rebuildMeeting("doc_r", "Review", true);
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  EXPECT_TRUE(log.has("rebuild doc_r replacing"));
  EXPECT_FALSE(d.meetingJob()) << "completed and removed";
}

TEST_F(MeetingRecovery, BusyRebuildShowsTheReasonOnItsOwnJobOnly) {
  const auto token = owner.acquire(AudioOwner::Holder::deletingAllData);
  auto& d = make();
  d.rebuildMeeting("doc_r", "Review", false);
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::idle);
  ASSERT_TRUE(failed(d));
  EXPECT_EQ(failed(d)->reason, "Tessary is deleting all your data — wait for that to finish.");
  EXPECT_EQ(failed(d)->recovery, MeetingJob::Recovery::reprocessRecording);

  d.rebuildMeeting("doc_other", "Other", false);
  EXPECT_EQ(d.meetingJob()->documentID(), "doc_r");
  EXPECT_TRUE(logged("[AppDelegate] retry refused while another meeting owns the job"));
  EXPECT_FALSE(log.has("rebuild doc_other"));
  owner.release(*token);

  EXPECT_TRUE(d.dismissFinishedJob());
  EXPECT_FALSE(d.meetingJob());
  EXPECT_FALSE(d.dismissFinishedJob());
}

TEST_F(MeetingRecovery, DismissLeavesAJobStillProcessing) {
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_FALSE(d.dismissFinishedJob());
  EXPECT_TRUE(d.meetingJob());
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

TEST_F(MeetingRecovery, LaunchClosesTheInterruptedJobAndRebuildsItsRecording) {
  const auto spool = folder.path() / "meeting_sessions";
  {
    capture::MeetingAudioRecorder recorder(spool, "doc_crashed", 16000, Date::fromReferenceSeconds(500), "s1",
                                           std::chrono::milliseconds(0));
    const std::vector<float> tone(1600, 0.25f);
    recorder.append(tone, ChunkSource::you);
    recorder.append(tone, ChunkSource::others);
    recorder.closeWithoutFinalizing();
  }
  capture::MeetingJobStore::save(MeetingJob("doc_crashed", "Crashed", Stage::recording(), Date::fromReferenceSeconds(500)),
                                 capture::MeetingJobStore::root(folder.path()));
  auto& d = make();
  d.recoverInterruptedMeetings();
  ASSERT_TRUE(failed(d));
  EXPECT_EQ(failed(d)->stage, FailedStage::capture);
  EXPECT_EQ(failed(d)->reason,
            "Tessary closed while this meeting was recording. The audio captured up to then is saved — rebuild the "
            "meeting from it.");
  bool finished = false;
  auto wait = [&]() -> QCoro::Task<> {
    co_await d.launchRecoveryFinished();
    finished = true;
  };
  auto waiting = wait();
  ASSERT_TRUE(spinUntil([&] { return finished; }));
  EXPECT_TRUE(logged("[AppDelegate] interrupted recording s1: assets written"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "audio" / "doc_crashed.wav"));
}

TEST_F(MeetingRecovery, EraseHandlersClearTheEndedJobAndTheRecallAnswer) {
  storeFailedJob("doc_r", FailedStage::summarizing, MeetingJob::Recovery::retrySummary);
  auto& d = make();
  d.registerEraseHandlers();
  recovery->retryFailure = "no engine";
  d.retryStage(StageRetry::summary, "doc_r", "Review");
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  ASSERT_TRUE(d.meetingJob());
  panel.setRecallAnswer("An answer");
  const int revision = d.meetingsRevision();
  writers.runErasedHandlers();
  EXPECT_FALSE(d.meetingJob());
  EXPECT_EQ(panel.recallAnswer(), "");
  EXPECT_EQ(d.meetingsRevision(), revision + 1);

  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  writers.runErasedHandlers();
  EXPECT_TRUE(d.meetingJob()) << "nothing changes while a meeting records";
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

}  // namespace
}  // namespace tessary::lifecycle::test
