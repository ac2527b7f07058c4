// "--chat": one message to the chat over the library, the answer streamed,
// its sources, and the thread it was stored in so a later run can continue.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runChatVerb(const Arguments& arguments, const HeadlessServices& services);

}  // namespace tessary::headless
