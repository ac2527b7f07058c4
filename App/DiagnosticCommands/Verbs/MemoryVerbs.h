// The memory verbs: "--extract" mines a recording into the knowledge graph;
// "--ask" answers from memory with its sources; "--search" (full-text search
// over transcript lines), "--facts" (the graph's facts) and "--ask-context"
// (the grounding a question would get) only read.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Support/VerbHelpers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runExtract(const Value& document, const HeadlessServices& services);
void runAsk(const Value& question, const HeadlessServices& services);
void runAskContext(const Value& question, const HeadlessServices& services);
void runSearch(const Value& query, const HeadlessServices& services);
void runFacts(const HeadlessServices& services, const DateFormatting& formatDate = mediumDateFormatter());

}  // namespace tessary::headless
