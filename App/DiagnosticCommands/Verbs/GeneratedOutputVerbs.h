// "--summarize", "--translate" and "--create" (one handler over the
// content-action pipeline, which stores the output) and "--extract-probe"
// (the memory extraction prompt's raw answer, stored nowhere).
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runContentActionVerb(const Value& document, const OutputKind& kind, const std::optional<Language>& language,
                          const HeadlessServices& services);
void runExtractProbeVerb(const Value& document, const HeadlessServices& services);

// The probe's user prompt over a transcript.
std::string extractionProbePrompt(const std::string& transcript);

}  // namespace tessary::headless
