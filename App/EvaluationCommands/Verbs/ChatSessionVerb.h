// "--chat-session": a plan of scripted conversations played through the
// chat, one new thread per scenario, with each turn's answer, citations and
// timings written as one JSON document.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runChatSessionVerb(const Arguments& arguments, const HeadlessServices& services);

}  // namespace tessary::headless
