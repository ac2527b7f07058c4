// "--reindex-memory": builds the turn index for the documents missing from it,
// or with "--force" anywhere on the command line rebuilds every document, then
// prints the turn index's statistics.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runReindexMemoryVerb(const Arguments& arguments, const HeadlessServices& services);

}  // namespace tessary::headless
