// "--reassign": every transcript line of a time range given a new speaker label.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"

namespace tessary::headless {

void runReassignVerb(const Value& document, const Value& fromSec, const Value& toSec, const Value& speakerTo,
                     const SpeakerOperationsFactory& make);

// The whole text as a number in the POSIX locale; none for anything else.
std::optional<double> wholeDouble(const Value& text);

}  // namespace tessary::headless
