// "--summarize", "--translate" and "--create" (one handler over the
// content-action pipeline, which stores the output), "--create-custom" (a
// free instruction over a stored transcript) and "--extract-probe" (the
// memory extraction prompt's raw answer); the last two store nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runContentActionVerb(const Value& document, const OutputKind& kind, const std::optional<Language>& language,
                          const HeadlessServices& services);
// The instruction's result over a document's transcript; none when there is
// no transcript, no model or no text came back.
using CustomInstruction = std::function<std::optional<std::string>(const std::string& id, const std::string& instruction)>;
void runCreateCustomVerb(const Value& document, const Value& prompt, const CustomInstruction& customInstructionText);
void runExtractProbeVerb(const Value& document, const HeadlessServices& services);

// The probe's user prompt over a transcript.
std::string extractionProbePrompt(const std::string& transcript);

}  // namespace tessary::headless
