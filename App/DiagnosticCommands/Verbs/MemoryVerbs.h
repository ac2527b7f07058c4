// "--search" and "--facts": full-text search over transcript lines and the
// knowledge graph's facts, read-only.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Support/VerbHelpers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runSearch(const Value& query, const HeadlessServices& services);
void runFacts(const HeadlessServices& services, const DateFormatting& formatDate = mediumDateFormatter());

}  // namespace tessary::headless
