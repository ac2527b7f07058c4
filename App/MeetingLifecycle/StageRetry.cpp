#include "App/MeetingLifecycle/StageRetry.h"

namespace tessary::lifecycle {

using MeetingJob = capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;
using Recovery = MeetingJob::Recovery;

namespace {
struct RetryRow {
  FailedStage stage;
  Recovery recovery;
};
RetryRow row(StageRetry retry) {
  switch (retry) {
    case StageRetry::summary:
      return {FailedStage::summarizing, Recovery::retrySummary};
    case StageRetry::speakers:
      return {FailedStage::diarizing, Recovery::retrySpeakers};
    case StageRetry::memory:
      return {FailedStage::extractingMemory, Recovery::retryMemory};
    case StageRetry::indexing:
      return {FailedStage::indexing, Recovery::retryIndexing};
  }
  return {FailedStage::indexing, Recovery::retryIndexing};
}
}  // namespace

MeetingJob::Stage retryRunningStage(StageRetry retry) {
  switch (retry) {
    case StageRetry::summary:
      return MeetingJob::Stage::summarizing();
    case StageRetry::speakers:
      return MeetingJob::Stage::diarizing();
    case StageRetry::memory:
      return MeetingJob::Stage::extractingMemory();
    case StageRetry::indexing:
      return MeetingJob::Stage::indexing();
  }
  return MeetingJob::Stage::indexing();
}

void settleRetry(StageRetry retry, const std::optional<std::string>& failure, MeetingJob& job) {
  const RetryRow r = row(retry);
  if (failure) {
    job.fail(r.stage, *failure, r.recovery);
    return;
  }
  job.markSucceeded(r.stage);
  job.enter(MeetingJob::Stage::completed());
}

void foldRebuild(const RebuildResult& result, bool hasAudio, MeetingJob& job) {
  if (result.segments <= 0) {
    job.fail(FailedStage::transcribing,
             result.blocked.value_or("Nothing could be rebuilt from the recording — it is unchanged."),
             hasAudio ? Recovery::reprocessRecording : Recovery::none);
    return;
  }
  job.markSucceeded(FailedStage::transcribing);
  if (result.summarized && result.extracted) {
    job.markSucceeded(FailedStage::summarizing);
    job.markSucceeded(FailedStage::extractingMemory);
    job.enter(MeetingJob::Stage::completed());
  } else if (result.summarized) {
    job.markSucceeded(FailedStage::summarizing);
    job.fail(FailedStage::extractingMemory, "The transcript and summary were rebuilt; memory was not.",
             Recovery::retryMemory);
  } else {
    if (result.extracted) job.markSucceeded(FailedStage::extractingMemory);
    job.fail(FailedStage::summarizing, "The transcript was rebuilt; the summary was not.", Recovery::retrySummary);
  }
}

}  // namespace tessary::lifecycle
