// The plain text form of an inference task: its case name, as messages print it.
#pragma once

#include <string_view>

#include "Core/Domain/Engine.h"

namespace tessary::inference {

// "summary", "translate", "create", "dictationCleanup", "memoryExtract",
// "memoryChat" or "router"; payloads are not part of it.
std::string_view caseName(const InferenceTask& task);

}  // namespace tessary::inference
