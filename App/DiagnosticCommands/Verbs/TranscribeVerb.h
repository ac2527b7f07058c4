// "--transcribe": one audio file imported into the library with the engine
// and language the user names, then the stored transcript printed.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runTranscribeVerb(const Arguments& arguments, const HeadlessServices& services);

// The progress line's name of the speech engine an import key chooses.
std::string speechEngineLabel(const std::string& engineKey);

}  // namespace tessary::headless
