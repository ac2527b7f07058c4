// A broken precondition inside the runtime (a module used without what it
// needs) is a programming error of the caller, not a runtime condition.
#pragma once

#include <string_view>

namespace tessary::gemma4 {

// Writes `message` as one line on standard error and aborts.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace tessary::gemma4
