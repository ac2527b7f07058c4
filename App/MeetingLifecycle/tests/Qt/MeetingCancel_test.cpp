// Cancelling a meeting: while it starts, while it records, and while it is
// processed (where only the capture is drained and the audio finalized).
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

using MeetingJob = capture::MeetingJob;

class MeetingCancel : public DelegateFixture {};

const MeetingJob::Stage::Cancelled* cancelled(const AppDelegate& d) {
  return d.meetingJob() ? std::get_if<MeetingJob::Stage::Cancelled>(&d.meetingJob()->stage.value()) : nullptr;
}

TEST_F(MeetingCancel, WhileStartingReturnsToIdleOnceTheStartEnds) {
  recording->startGate.close();
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return recording->startGate.waiting(); }));
  d.cancelMeeting();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::stopping);
  EXPECT_EQ(panelHides, 1);
  recording->startGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  const auto* stage = cancelled(d);
  ASSERT_TRUE(stage);
  EXPECT_FALSE(stage->retainedAudio);
  EXPECT_FALSE(stage->retainedTranscript);
  EXPECT_EQ(d.meetingJob()->documentID(), "doc_meeting") << "the start bound the job before the cancel settled it";
  EXPECT_TRUE(log.has("cancel"));
  EXPECT_FALSE(d.meetingDocID());
  EXPECT_FALSE(d.activeMeetingEventKey());
}

TEST_F(MeetingCancel, WithoutAJobStillCancelsThePipeline) {
  auto& d = make();
  d.cancelMeeting();
  ASSERT_TRUE(spinUntil([&] { return log.has("cancel"); }));
  EXPECT_FALSE(d.meetingJob());
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::idle);
}

TEST_F(MeetingCancel, WhileRecordingKeepsThePhaseUntilStopped) {
  audio->youSamples = 16000;
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.cancelMeeting();
  ASSERT_TRUE(spinUntil([&] { return cancelled(d) != nullptr; }));
  EXPECT_TRUE(cancelled(d)->retainedAudio);
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::active);
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  EXPECT_TRUE(cancelled(d)) << "a cancelled job is never folded or removed";
}

TEST_F(MeetingCancel, DuringProcessingOnlyDrainsAndFinalizes) {
  audio->finalizeGate.close();
  auto& d = make();
  d.startMeeting("Planning");
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return audio->finalizeGate.waiting(); }));
  d.cancelMeeting();
  ASSERT_TRUE(spinUntil([&] { return log.has("cancel"); }));
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle() && cancelled(d) != nullptr; }));
  for (const char* skipped : {"split", "summarize", "summaryReady", "extract", "autoTitle", "index"}) {
    EXPECT_FALSE(log.has(skipped)) << skipped;
  }
  EXPECT_TRUE(log.has("forget"));
  EXPECT_EQ(d.meetingsRevision(), 1);
  EXPECT_TRUE(std::filesystem::exists(jobFile("doc_meeting")));
  spinFor(200);  // nothing later overwrites the settled job
  EXPECT_TRUE(cancelled(d));
}

TEST_F(MeetingCancel, AfterTheTranscriptKeepsIt) {
  services->hasLines = true;
  auto& d = make();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  audio->finalizeGate.close();
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return audio->finalizeGate.waiting(); }));
  d.cancelMeeting();
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle() && cancelled(d) != nullptr; }));
  EXPECT_TRUE(cancelled(d)->retainedTranscript);
}

}  // namespace
}  // namespace tessary::lifecycle::test
