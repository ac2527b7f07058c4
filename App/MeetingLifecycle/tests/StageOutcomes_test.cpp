#include "App/MeetingLifecycle/StageOutcomes.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

using capture::MeetingJob;
using FS = MeetingJob::FailedStage;
using R = MeetingJob::Recovery;

MeetingJob indexingJob() {
  MeetingJob job("doc-1", "Standup", MeetingJob::Stage::indexing(), Date::fromSystemClock({}));
  job.markSucceeded(FS::transcribing);
  return job;
}

TEST(StageOutcomes, FoldTakesTheFirstRuleThatApplies) {
  struct Row {
    const char* name;
    StageOutcomes outcomes;
    std::optional<FS> failedAt;  // none: completed
    std::string reason;
    R recovery;
  };
  const Row rows[] = {
      {"all clean", {.indexed = true}, std::nullopt, "", R::none},
      {"not indexed", {}, FS::indexing, "The meeting is saved but not fully searchable.", R::retryIndexing},
      {"summary hides extraction and speakers",
       {.indexed = true, .summaryFailure = "no engine", .extractFailure = "x", .diarizationFailure = "y"},
       FS::summarizing, "The transcript is saved; the summary failed — no engine", R::retrySummary},
      {"extraction", {.indexed = true, .extractFailure = "disk full"}, FS::extractingMemory,
       "The transcript and summary are saved; memory extraction failed — disk full", R::retryMemory},
      {"one lost chunk beats lost turns and speakers",
       {.indexed = true, .diarizationFailure = "y", .droppedAudioChunks = 1, .droppedTurns = 4}, FS::capture,
       "1 chunk of audio could not be written.", R::reprocessRecording},
      {"three lost chunks", {.indexed = true, .droppedAudioChunks = 3}, FS::capture,
       "3 chunks of audio could not be written.", R::reprocessRecording},
      {"one lost turn", {.indexed = true, .droppedTurns = 1}, FS::transcribing,
       "1 part of the recording couldn’t be written.", R::reprocessRecording},
      {"two lost turns", {.droppedTurns = 2}, FS::transcribing, "2 parts of the recording couldn’t be written.",
       R::reprocessRecording},
      {"speakers", {.indexed = true, .diarizationFailure = "Couldn’t tell the speakers apart."}, FS::diarizing,
       "The transcript and summary are saved; speaker analysis failed — Couldn’t tell the speakers apart.",
       R::retrySpeakers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MeetingJob job = indexingJob();
    applyStageOutcomes(row.outcomes, job);
    EXPECT_EQ(job.droppedAudioWrites, row.outcomes.droppedAudioChunks);
    EXPECT_EQ(job.succeeded.contains(FS::indexing), row.outcomes.indexed);
    if (!row.failedAt) {
      EXPECT_TRUE(job.stage.is<MeetingJob::Stage::Completed>());
      continue;
    }
    const auto* failed = job.stage.as<MeetingJob::Stage::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->stage, *row.failedAt);
    EXPECT_EQ(failed->reason, row.reason);
    EXPECT_EQ(failed->recovery, row.recovery);
  }
}

TEST(StageOutcomes, TerminalJobsPassTheFoldUnchanged) {
  const StageOutcomes outcomes{.indexed = true, .summaryFailure = "x", .droppedAudioChunks = 5};
  const MeetingJob::Stage terminal[] = {
      MeetingJob::Stage::failed(FS::transcribing, "Transcription stopped early — x", R::reprocessRecording),
      MeetingJob::Stage::cancelled(true, false), MeetingJob::Stage::completed()};
  for (const auto& stage : terminal) {
    SCOPED_TRACE(stage.caseName());
    MeetingJob job = indexingJob();
    job.restart(stage);
    const MeetingJob before = job;
    applyStageOutcomes(outcomes, job);
    EXPECT_EQ(job, before);
  }
}

TEST(StageOutcomes, LostAudioFromTheSpoolReachesTheFinalState) {
  capture::SpoolFinalizeOutcome finalized;
  finalized.produced[ChunkSource::mixed] = "/tmp/a.wav";
  finalized.dropped[ChunkSource::others] = {.seconds = 0.5, .firstError = "No space left on device"};
  finalized.droppedWrites = 2;

  MeetingJob job("doc-1", "Standup", MeetingJob::Stage::finalizingAudio(), Date::fromSystemClock({}));
  StageOutcomes outcomes{.indexed = true};
  outcomes.droppedAudioChunks = noteFinalizedAudio(finalized, job);
  EXPECT_EQ(job.failureReason(FS::capture), "2 chunks of audio could not be written.");
  EXPECT_FALSE(job.failureReason(FS::finalizingAudio));

  applyStageOutcomes(outcomes, job);
  const auto* failed = job.stage.as<MeetingJob::Stage::Failed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->stage, FS::capture);
  EXPECT_EQ(failed->reason, "2 chunks of audio could not be written.");
  EXPECT_EQ(job.droppedAudioWrites, 2);
}

TEST(StageOutcomes, UnwrittenOutputIsAFinalizingFailure) {
  capture::SpoolFinalizeOutcome finalized;
  finalized.failed = {ChunkSource::others};
  finalized.firstFailure = "others: Permission denied";
  struct Row {
    std::optional<std::string> problem;
    std::string expected;
  };
  for (const Row& row : {Row{std::nullopt, "others: Permission denied"}, Row{"Some audio is missing", "Some audio is missing"}}) {
    MeetingJob job("doc-1", "Standup", MeetingJob::Stage::finalizingAudio(), Date::fromSystemClock({}));
    EXPECT_EQ(noteFinalizedAudio(finalized, job, row.problem), 0);
    EXPECT_EQ(job.failureReason(FS::finalizingAudio), row.expected);
    EXPECT_FALSE(job.failureReason(FS::capture));
  }
}

}  // namespace
}  // namespace tessary::lifecycle
