// "--decode-bench": one audio file decoded block by block and then whole,
// with the memory each pass added, the largest buffer held and the time.
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"

namespace tessary::headless {

void runDecodeBenchVerb(const Value& path);

}  // namespace tessary::headless
