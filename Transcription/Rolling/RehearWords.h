// Rolling dictation's re-hear: the unified model's offline recogniser applied
// to a span of the dictation's samples.
#pragma once

#include <span>
#include <vector>

#include "Transcription/Rolling/RollingWord.h"
#include "Transcription/Transcribers/TranscriberValues.h"
#include "Transcription/Transcribers/UnifiedTranscriber.h"

namespace tessary {

// The re-heard words of `samples`, moved to the dictation's time line by
// `startingAt` seconds and marked offline. Throws what the re-hear throws.
std::vector<RollingWord> rehearWords(UnifiedTranscriber& transcriber, std::span<const float> samples,
                                     double startingAt);

// The timed words of a re-hear as offline rolling words, `startingAt` seconds later.
std::vector<RollingWord> offlineRollingWords(const std::vector<TimedWord>& words, double startingAt);

}  // namespace tessary
