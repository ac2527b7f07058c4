// Cleaning a model's structured answer before it is decoded as JSON.
#pragma once

#include <string>
#include <string_view>

namespace tessary::inference {

// Trims white space and newlines; when the text then opens with a code fence
// (three backquotes, optionally followed by "json"), removes that opening
// fence and a closing fence at the very end, and trims again. Fences inside
// the JSON (in a string value, say) are kept. Text that does not open with a
// fence is returned trimmed and otherwise unchanged.
std::string cleanStructuredAnswer(std::string_view answer);

}  // namespace tessary::inference
