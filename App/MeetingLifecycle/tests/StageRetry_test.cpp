#include "App/MeetingLifecycle/StageRetry.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

using MeetingJob = capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;
using Recovery = MeetingJob::Recovery;

MeetingJob runningJob(MeetingJob::Stage stage) {
  MeetingJob job("doc_a", "Sync", MeetingJob::Stage::starting(), Date::fromReferenceSeconds(0));
  job.restart(stage);
  return job;
}

const MeetingJob::Stage::Failed* failed(const MeetingJob& job) {
  return std::get_if<MeetingJob::Stage::Failed>(&job.stage.value());
}

TEST(StageRetry, SettlesAtTheRetriedStage) {
  struct Row {
    StageRetry retry;
    FailedStage stage;
    Recovery recovery;
  };
  const Row rows[] = {{StageRetry::summary, FailedStage::summarizing, Recovery::retrySummary},
                      {StageRetry::speakers, FailedStage::diarizing, Recovery::retrySpeakers},
                      {StageRetry::memory, FailedStage::extractingMemory, Recovery::retryMemory},
                      {StageRetry::indexing, FailedStage::indexing, Recovery::retryIndexing}};
  for (const auto& row : rows) {
    MeetingJob ok = runningJob(retryRunningStage(row.retry));
    settleRetry(row.retry, std::nullopt, ok);
    EXPECT_TRUE(ok.stage.is<MeetingJob::Stage::Completed>());
    EXPECT_TRUE(ok.succeeded.contains(row.stage));

    MeetingJob bad = runningJob(retryRunningStage(row.retry));
    settleRetry(row.retry, "still broken", bad);
    ASSERT_TRUE(failed(bad));
    EXPECT_EQ(failed(bad)->stage, row.stage);
    EXPECT_EQ(failed(bad)->reason, "still broken");
    EXPECT_EQ(failed(bad)->recovery, row.recovery);
  }
}

TEST(StageRetry, RebuildFoldSaysWhatWasRebuilt) {
  struct Row {
    RebuildResult result;
    bool hasAudio;
    std::optional<FailedStage> stage;  // none: completed
    std::string reason;
    Recovery recovery;
  };
  const Row rows[] = {
      {{0, false, false, "Confirm replacing the transcript first."}, true, FailedStage::transcribing,
       "Confirm replacing the transcript first.", Recovery::reprocessRecording},
      {{0, false, false, std::nullopt}, false, FailedStage::transcribing,
       "Nothing could be rebuilt from the recording — it is unchanged.", Recovery::none},
      {{12, true, true, std::nullopt}, true, std::nullopt, "", Recovery::none},
      {{12, true, false, std::nullopt}, true, FailedStage::extractingMemory,
       "The transcript and summary were rebuilt; memory was not.", Recovery::retryMemory},
      {{12, false, true, std::nullopt}, true, FailedStage::summarizing,
       "The transcript was rebuilt; the summary was not.", Recovery::retrySummary},
  };
  for (const auto& row : rows) {
    MeetingJob job = runningJob(MeetingJob::Stage::transcribing(0, 0));
    foldRebuild(row.result, row.hasAudio, job);
    if (!row.stage) {
      EXPECT_TRUE(job.stage.is<MeetingJob::Stage::Completed>());
      continue;
    }
    ASSERT_TRUE(failed(job));
    EXPECT_EQ(failed(job)->stage, *row.stage);
    EXPECT_EQ(failed(job)->reason, row.reason);
    EXPECT_EQ(failed(job)->recovery, row.recovery);
    EXPECT_EQ(job.succeeded.contains(FailedStage::transcribing), row.result.segments > 0);
  }
}

}  // namespace
}  // namespace tessary::lifecycle
