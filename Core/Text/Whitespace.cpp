#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Core/Text/Text.h"

namespace tessary::text {
namespace {

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Byte length of the run of code points at the start of `s` that `keep`
// accepts. An ill-formed byte sequence ends the run.
template <class Predicate>
std::size_t leadingRun(std::string_view s, Predicate keep) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    int32_t next = i;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !keep(static_cast<char32_t>(c))) break;
    i = next;
  }
  return static_cast<std::size_t>(i);
}

// Byte offset where the run of accepted code points at the end of `s` begins.
template <class Predicate>
std::size_t trailingRunStart(std::string_view s, Predicate keep) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(s.size());
  while (i > 0) {
    int32_t previous = i;
    UChar32 c;
    U8_PREV(bytes, 0, previous, c);
    if (c < 0 || !keep(static_cast<char32_t>(c))) break;
    i = previous;
  }
  return static_cast<std::size_t>(i);
}

template <class Predicate>
std::string trimming(std::string_view s, Predicate trim) {
  const std::size_t begin = leadingRun(s, trim);
  if (begin == s.size()) return {};
  const std::size_t end = trailingRunStart(s, trim);
  return std::string(s.substr(begin, end - begin));
}

}  // namespace

bool isWhitespace(char32_t c) {
  return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
  if (c == 0x09 || isNewline(c)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimmingWhitespace(std::string_view s) {
  return trimming(s, isWhitespace);
}

std::string trimmingWhitespaceAndNewlines(std::string_view s) {
  return trimming(s, isWhitespaceOrNewline);
}

bool isBlank(std::string_view s) {
  return leadingRun(s, isWhitespaceOrNewline) == s.size();
}

}  // namespace tessary::text
