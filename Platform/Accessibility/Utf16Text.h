// Offsets in another application's text are UTF-16 code units, while AT-SPI
// counts code points and our strings are UTF-8: the conversions in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::platform::ax {

std::u16string toUtf16(std::string_view utf8);
// Ill-formed sequences (a lone surrogate) become U+FFFD.
std::string fromUtf16(std::u16string_view units);

// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16Length(std::string_view utf8);

// The units [location, location + length) decoded back to UTF-8, a surrogate
// pair cut by the range becoming U+FFFD; nothing when the range is negative or
// runs past the end.
std::optional<std::string> utf16Slice(std::string_view utf8, long location, long length);

// The text with the units [location, location + length) replaced; nothing when
// the range is out of bounds.
std::optional<std::string> utf16Splice(std::string_view utf8, long location, long length,
                                       std::string_view replacement);

// A UTF-16 offset as a code-point offset; nothing when it lies inside a
// surrogate pair or past the end.
std::optional<long> codePointOffset(std::string_view utf8, long utf16Offset);

// A code-point offset as a UTF-16 offset (clamped to the end of the text).
long utf16Offset(std::string_view utf8, long codePointOffset);

}  // namespace tessary::platform::ax
