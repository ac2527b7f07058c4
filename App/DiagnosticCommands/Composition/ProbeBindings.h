// The checks and probes among the headless verbs, bound to the real services.
#pragma once

#include <memory>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void bindProbeVerbs(VerbHandlers& handlers, const std::shared_ptr<const HeadlessServices>& services);

}  // namespace tessary::headless
