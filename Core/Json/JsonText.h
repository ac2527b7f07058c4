// JSON text in and out. Text that is not valid JSON fails as a
// `DecodingError` (dataCorrupted), so readers handle one error type.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Core/Json/Json.h"

namespace tessary::json {

// Deeper nesting is refused before any value is built: copying, writing or
// freeing a value recurses once per level, and no form we read needs more.
inline constexpr int kMaxNestingDepth = 256;

// Parses JSON text (comments not allowed; the last of duplicate keys wins).
// Arrays and objects nested more than `kMaxNestingDepth` levels deep fail.
Value parse(std::string_view text);

// Writes compact text, or indented by `indent` spaces when it is 0 or more.
// Non-ASCII text is written as UTF-8; text that is not UTF-8 fails with
// `EncodingError` rather than being altered.
std::string serialize(const Json& value, int indent = -1);
std::string serialize(const Value& value, int indent = -1);

// For error messages: `text` cut after at most `maxBytes` bytes (on a UTF-8
// character boundary) and marked with an ellipsis, so that a huge or hostile
// value never fills a message.
std::string excerpt(std::string_view text, std::size_t maxBytes = 48);
// For error messages: a string as its excerpt in double quotes, a number,
// boolean or null as written, an array or object by its kind and size.
std::string briefDescription(const Value& value);

}  // namespace tessary::json
