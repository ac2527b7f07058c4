// Unicode text helpers. All user text is UTF-8; "characters" are grapheme
// clusters and "white space" is Unicode's, never <cctype>'s.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessary::text {

// Removes Unicode white space and line breaks from both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view s);

}  // namespace tessary::text
