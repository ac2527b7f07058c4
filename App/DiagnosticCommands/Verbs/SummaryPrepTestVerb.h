// "--summary-prep-test": a stored transcript summarised with a made-up
// meeting preparation beside it, and which made-up terms the summary repeats.
// Writes nothing.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runSummaryPrepTestVerb(const Value& id, const HeadlessServices& services);

}  // namespace tessary::headless
