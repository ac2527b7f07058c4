// Running one failed stage of a meeting again, or rebuilding the whole
// meeting from its saved recording: what the job shows meanwhile and how the
// outcome settles it.
#pragma once

#include <optional>
#include <string>

#include "Capture/MeetingJob/MeetingJob.h"

namespace tessary::lifecycle {

enum class StageRetry { summary, speakers, memory, indexing };

// The stage a retry's job is in while it runs.
capture::MeetingJob::Stage retryRunningStage(StageRetry retry);

// Settles the job after a retry: completed, or failed at the retried stage
// with `failure` and the same retry offered again.
void settleRetry(StageRetry retry, const std::optional<std::string>& failure, capture::MeetingJob& job);

// What a rebuild from the recording did.
struct RebuildResult {
  int segments = 0;  // transcript lines written
  bool summarized = false;
  bool extracted = false;
  std::optional<std::string> blocked;  // why nothing was rebuilt
};

// Folds a rebuild's result into the job; `hasAudio` is whether the meeting's
// saved recording exists (a rebuild can be offered again only then).
void foldRebuild(const RebuildResult& result, bool hasAudio, capture::MeetingJob& job);

}  // namespace tessary::lifecycle
