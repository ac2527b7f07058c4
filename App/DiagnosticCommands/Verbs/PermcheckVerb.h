// "--permcheck": whether each permission the application relies on is
// granted to this process now, read without asking the user.
#pragma once

#include "App/Shell/Rules/PermissionCapability.h"

namespace tessary::headless {

void runPermcheck(shell::PermissionSystem& system);

}  // namespace tessary::headless
