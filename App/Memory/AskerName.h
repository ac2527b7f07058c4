// The name under which prompts refer to the person asking.
#pragma once

#include <string>

namespace tessary::memory {

// The "me.name" preference when set and not empty; else the account's full
// name (GECOS) trimmed; else "the app's owner".
std::string askerName();

}  // namespace tessary::memory
