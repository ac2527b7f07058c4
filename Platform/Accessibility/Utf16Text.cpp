#include "Platform/Accessibility/Utf16Text.h"

#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace tessary::platform::ax {
namespace {

icu::UnicodeString units(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

// toUTF8String already writes U+FFFD for an unpaired surrogate.
std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool inBounds(const icu::UnicodeString& s, long location, long length) {
  return location >= 0 && length >= 0 && location + length <= s.length();
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  const auto s = units(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<std::size_t>(s.length()));
}

std::string fromUtf16(std::u16string_view u) {
  return toUtf8(icu::UnicodeString(reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size())));
}

std::size_t utf16Length(std::string_view utf8) { return static_cast<std::size_t>(units(utf8).length()); }

std::optional<std::string> utf16Slice(std::string_view utf8, long location, long length) {
  const auto s = units(utf8);
  if (!inBounds(s, location, length)) return std::nullopt;
  return toUtf8(s.tempSubString(static_cast<int32_t>(location), static_cast<int32_t>(length)));
}

std::optional<std::string> utf16Splice(std::string_view utf8, long location, long length,
                                       std::string_view replacement) {
  auto s = units(utf8);
  if (!inBounds(s, location, length)) return std::nullopt;
  const auto before = s.tempSubString(0, static_cast<int32_t>(location));
  const auto after = s.tempSubString(static_cast<int32_t>(location + length));
  return toUtf8(before) + std::string(replacement) + toUtf8(after);
}

std::optional<long> codePointOffset(std::string_view utf8, long utf16Offset) {
  const auto s = units(utf8);
  if (utf16Offset < 0 || utf16Offset > s.length()) return std::nullopt;
  const auto at = static_cast<int32_t>(utf16Offset);
  if (at > 0 && at < s.length() && U16_IS_LEAD(s.charAt(at - 1)) && U16_IS_TRAIL(s.charAt(at))) return std::nullopt;
  return s.countChar32(0, at);
}

long utf16Offset(std::string_view utf8, long codePointOffset) {
  const auto s = units(utf8);
  if (codePointOffset <= 0) return 0;
  return s.moveIndex32(0, static_cast<int32_t>(codePointOffset));
}

}  // namespace tessary::platform::ax
