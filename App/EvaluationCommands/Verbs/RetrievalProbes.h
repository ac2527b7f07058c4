// Looking inside retrieval from the command line: "--evidence-probe" (the
// grounded context of a question as one line of JSON), "--retrieval-probe"
// (the hybrid retrieval's hits and channels as JSON), "--reembed-turns"
// (every turn embedded again) and "--cosine-probe" (the turns nearest a
// question by cosine alone).
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::memory {
class ContextualEmbedder;
}

namespace tessary::headless {

void runEvidenceProbe(const Value& question, const HeadlessServices& services);
void runRetrievalProbe(const Value& question, const HeadlessServices& services);
void runReembedTurns(const HeadlessServices& services, memory::ContextualEmbedder& embedder);
void runCosineProbe(const Value& question, const HeadlessServices& services, memory::ContextualEmbedder& embedder);

}  // namespace tessary::headless
