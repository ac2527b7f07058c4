// "--verify-replay": whether one transcript line of a document with a saved
// recording starts playing, and still plays a second later. Writes nothing.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runVerifyReplayVerb(const Value& documentID, const HeadlessServices& services);

}  // namespace tessary::headless
