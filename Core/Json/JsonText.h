// JSON text in and out. Text that is not valid JSON fails as a
// `DecodingError` (dataCorrupted), so readers handle one error type.
#pragma once

#include <string>
#include <string_view>

#include "Core/Json/Json.h"

namespace tessary::json {

// Parses JSON text (comments not allowed; the last of duplicate keys wins).
Json parse(std::string_view text);

// Writes compact text, or indented by `indent` spaces when it is 0 or more.
// Non-ASCII text is written as UTF-8; text that is not UTF-8 fails with
// `EncodingError` rather than being altered.
std::string serialize(const Json& value, int indent = -1);

}  // namespace tessary::json
