// The composition root of a headless run: the application's real stores,
// engines, transcribers and pipelines bound to the dispatcher's handlers. No
// model is loaded and nothing is downloaded until a verb asks for it.
#pragma once

#include "App/DiagnosticCommands/Dispatch/HeadlessEnvironment.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

HeadlessServices makeHeadlessServices(const MainThreadHost& host);
HeadlessEnvironment makeHeadlessEnvironment(const MainThreadHost& host);

// The body of the process entry's headless task: the real composition, the
// dispatcher, the engine's shutdown and the end of the main run loop.
void runHeadlessCommandLine(const Arguments& arguments, const MainThreadHost& host);

// The loaded models as the resource scheduler's resources, each dropped by its
// own unloader under memory pressure (the window registers the same ones).
void registerModelResources();

}  // namespace tessary::headless
