// The results of a stopped meeting's processing stages and the fold that
// turns them into the job's final state: completed, or failed with the one
// stage that decides what the user is told and which retry is offered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Capture/MeetingJob/MeetingJob.h"
#include "Capture/Spool/SpoolFinalizeOutcome.h"

namespace tessary::lifecycle {

struct StageOutcomes {
  bool indexed = false;
  std::optional<std::string> summaryFailure;
  std::optional<std::string> extractFailure;
  std::optional<std::string> diarizationFailure;
  // Audio chunk writes the durable recording lost.
  std::int64_t droppedAudioChunks = 0;
  // Transcript lines the live pipeline could not write.
  std::int64_t droppedTurns = 0;

  bool operator==(const StageOutcomes&) const = default;
};

// Folds the outcomes into `job`. A terminal job is left exactly as it is.
void applyStageOutcomes(const StageOutcomes& outcomes, capture::MeetingJob& job);

// "2 parts of the recording couldn’t be written."
std::string lostTurnsReason(std::int64_t droppedTurns);

// Notes on the job what finalizing the meeting's audio lost or left unwritten
// and answers the lost chunk writes, which go into `droppedAudioChunks`. An
// output that could not be written is a failure of `finalizingAudio` (the
// given problem, else the outcome's first failure); audio dropped while
// recording reaches the job through `MeetingJob::recordAudioLoss`.
std::int64_t noteFinalizedAudio(const capture::SpoolFinalizeOutcome& outcome, capture::MeetingJob& job,
                                const std::optional<std::string>& problem = std::nullopt);

}  // namespace tessary::lifecycle
