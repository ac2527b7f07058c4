#include "Modes/DueDate/TimeOfDay.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

#include "Core/Text/Regex.h"

namespace tessary::due_date {
namespace {

const text::RegexOptions kIgnoreCase{.caseInsensitive = true};

}  // namespace

std::string wholeWordPattern(std::string_view words) {
  return "(?<![a-z])" + text::Regex::escapedPattern(words) + "(?![a-z])";
}

std::optional<std::int64_t> digitsValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  int32_t offset = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(digits.data());
  const auto length = static_cast<int32_t>(digits.size());
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    const int32_t digit = c < 0 ? -1 : u_charDigitValue(c);
    if (digit < 0) return std::nullopt;
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<TimeOfDay> readTimeOfDay(std::string_view lowered) {
  static const text::Regex noon(wholeWordPattern("noon"), kIgnoreCase);
  static const text::Regex twelveHour(R"((?<![\d:])(\d{1,2})(?::(\d{2}))?\s*(a\.?m\.?|p\.?m\.?)(?![a-z]))",
                                      kIgnoreCase);
  static const text::Regex twentyFourHour(R"((?<![\d:/.-])(\d{1,2}):(\d{2})(?![\d:]))", kIgnoreCase);

  if (noon.matchesAnywhere(lowered)) return TimeOfDay{12, 0};

  if (const auto match = twelveHour.firstMatch(lowered)) {
    const std::optional<std::int64_t> hour = digitsValue(*match->group(1));
    const std::optional<std::int64_t> minute = match->group(2) ? digitsValue(*match->group(2)) : 0;
    if (!hour || !minute || *hour < 1 || *hour > 12 || *minute > 59) return std::nullopt;
    const bool afternoon = match->group(3)->starts_with('p') || match->group(3)->starts_with('P');
    int h = static_cast<int>(*hour);
    if (afternoon && h != 12) h += 12;
    if (!afternoon && h == 12) h = 0;
    return TimeOfDay{h, static_cast<int>(*minute)};
  }

  if (const auto match = twentyFourHour.firstMatch(lowered)) {
    const std::optional<std::int64_t> hour = digitsValue(*match->group(1));
    const std::optional<std::int64_t> minute = digitsValue(*match->group(2));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return TimeOfDay{static_cast<int>(*hour), static_cast<int>(*minute)};
  }
  return std::nullopt;
}

}  // namespace tessary::due_date
