// Lines of the runtime that go to the process's standard output or error.
#pragma once

#include <string_view>

namespace tessary::gemma4 {

// Each writes `text` in one write call (retrying only the part a short
// write left), so lines from other threads never interleave inside it.
void writeToStandardOutput(std::string_view text);
void writeToStandardError(std::string_view text);

}  // namespace tessary::gemma4
