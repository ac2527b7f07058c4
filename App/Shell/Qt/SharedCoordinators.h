// The process-wide coordinators of the window application, for the parts
// that register with them (the application delegate, the window session).
// The termination coordinator is QuitController::shared().coordinator().
#pragma once

#include "App/Shell/Rules/LaunchCoordinator.h"

namespace tessary::shell {

// Runs its work on the Qt main loop.
LaunchCoordinator& launchCoordinator();

}  // namespace tessary::shell
