// "--export" (one document's transcript as text, subtitles, markdown or PDF)
// and "--speakers" (talk time per speaker).
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runExportVerb(const Arguments& arguments, const HeadlessServices& services);
void runSpeakersVerb(const Arguments& arguments, const HeadlessServices& services);

}  // namespace tessary::headless
