// "--rehear-compare": the unified model's offline re-hear on a folder of
// recorded utterances, once on each whole utterance padded with silence and
// once cut shortly after its last heard word; one JSON line per recording.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "Transcription/Rolling/RollingWord.h"

namespace tessary::headless {

struct RehearEngine {
  // Loads the English offline recogniser; whether it is ready.
  std::function<bool()> prewarm;
  // The words of the samples, times from the first sample; may throw.
  std::function<std::vector<RollingWord>(std::span<const float>)> rehear;
};

void runRehearCompareVerb(const Arguments& arguments, const HeadlessServices& services, const RehearEngine& engine);

}  // namespace tessary::headless
