#include "App/MeetingLifecycle/StageOutcomes.h"

namespace tessary::lifecycle {

using capture::MeetingJob;
using FailedStage = MeetingJob::FailedStage;
using Recovery = MeetingJob::Recovery;

namespace {

std::string counted(std::int64_t n, std::string_view noun, std::string_view rest) {
  std::string text = std::to_string(n);
  text += noun;
  if (n != 1) text += 's';
  text += rest;
  return text;
}

}  // namespace

std::string lostTurnsReason(std::int64_t droppedTurns) {
  return counted(droppedTurns, " part", " of the recording couldn’t be written.");
}

void applyStageOutcomes(const StageOutcomes& outcomes, MeetingJob& job) {
  if (job.isTerminal()) return;
  if (outcomes.indexed) job.markSucceeded(FailedStage::indexing);
  job.droppedAudioWrites = outcomes.droppedAudioChunks;

  if (outcomes.summaryFailure) {
    job.fail(FailedStage::summarizing, "The transcript is saved; the summary failed — " + *outcomes.summaryFailure,
             Recovery::retrySummary);
  } else if (outcomes.extractFailure) {
    job.fail(FailedStage::extractingMemory,
             "The transcript and summary are saved; memory extraction failed — " + *outcomes.extractFailure,
             Recovery::retryMemory);
  } else if (outcomes.droppedAudioChunks >= 1) {
    job.fail(FailedStage::capture, MeetingJob::lostAudioReason(outcomes.droppedAudioChunks),
             Recovery::reprocessRecording);
  } else if (outcomes.droppedTurns >= 1) {
    job.fail(FailedStage::transcribing, lostTurnsReason(outcomes.droppedTurns), Recovery::reprocessRecording);
  } else if (outcomes.diarizationFailure) {
    job.fail(FailedStage::diarizing,
             "The transcript and summary are saved; speaker analysis failed — " + *outcomes.diarizationFailure,
             Recovery::retrySpeakers);
  } else if (outcomes.indexed) {
    job.enter(MeetingJob::Stage::completed());
  } else {
    job.fail(FailedStage::indexing, "The meeting is saved but not fully searchable.", Recovery::retryIndexing);
  }
}

std::int64_t noteFinalizedAudio(const capture::SpoolFinalizeOutcome& outcome, MeetingJob& job,
                                const std::optional<std::string>& problem) {
  if (!outcome.wroteAllOutputs()) {
    job.recordFailure(FailedStage::finalizingAudio,
                      problem.value_or(outcome.firstFailure.value_or("Some of the meeting's audio could not be saved.")));
  }
  job.recordAudioLoss(outcome.droppedWrites);
  return outcome.droppedWrites;
}

}  // namespace tessary::lifecycle
