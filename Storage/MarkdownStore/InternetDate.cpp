#include "Storage/MarkdownStore/InternetDate.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::vault {
namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kReferenceToUnixMilliseconds = 978307200000;
constexpr double kFirstWritableMilliseconds = -62167219200000.0;  // 0000-01-01T00:00:00.000Z
constexpr double kLastWritableMilliseconds = 253402300799999.0;   // 9999-12-31T23:59:59.999Z

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Reads exactly `count` ASCII digits at `position`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[position + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  position += count;
  return value;
}

bool literal(std::string_view text, std::size_t& position, char expected) {
  if (position >= text.size() || text[position] != expected) return false;
  ++position;
  return true;
}

}  // namespace

std::string internetDateText(Date date) {
  const double unixMillisecondsValue =
      std::round(date.sinceReference * 1000.0) + static_cast<double>(kReferenceToUnixMilliseconds);
  // Only four-digit years read back.
  if (!(unixMillisecondsValue >= kFirstWritableMilliseconds &&
        unixMillisecondsValue <= kLastWritableMilliseconds)) {
    throw TessaryError::invalidInput("the date " + std::to_string(date.sinceReference) +
                                     " lies outside the years 0000 to 9999");
  }
  const auto unixMilliseconds = static_cast<std::int64_t>(unixMillisecondsValue);
  const std::int64_t milliseconds = unixMilliseconds - floorDivide(unixMilliseconds, 1000) * 1000;
  const std::int64_t seconds = floorDivide(unixMilliseconds, 1000);
  const std::int64_t days = floorDivide(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  const chrono::year_month_day day{chrono::sys_days{chrono::days{days}}};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60), static_cast<int>(milliseconds));
  return text;
}

std::optional<Date> parseInternetDate(std::string_view text) {
  std::size_t at = 0;
  const auto year = digits(text, at, 4);
  if (!year || !literal(text, at, '-')) return std::nullopt;
  const auto month = digits(text, at, 2);
  if (!month || !literal(text, at, '-')) return std::nullopt;
  const auto dayOfMonth = digits(text, at, 2);
  if (!dayOfMonth || !literal(text, at, 'T')) return std::nullopt;
  const auto hour = digits(text, at, 2);
  if (!hour || !literal(text, at, ':')) return std::nullopt;
  const auto minute = digits(text, at, 2);
  if (!minute || !literal(text, at, ':')) return std::nullopt;
  const auto second = digits(text, at, 2);
  if (!second || !literal(text, at, '.')) return std::nullopt;

  std::int64_t milliseconds = 0;
  std::size_t fractionDigits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (fractionDigits < 3) milliseconds = milliseconds * 10 + (text[at] - '0');
    ++fractionDigits;
    ++at;
  }
  if (fractionDigits == 0) return std::nullopt;
  for (std::size_t i = fractionDigits; i < 3; ++i) milliseconds *= 10;

  std::int64_t offsetSeconds = 0;
  if (literal(text, at, 'Z')) {
    // UTC
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    ++at;
    const auto offsetHours = digits(text, at, 2);
    if (!offsetHours || !literal(text, at, ':')) return std::nullopt;
    const auto offsetMinutes = digits(text, at, 2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  const chrono::year_month_day day{chrono::year{*year}, chrono::month{static_cast<unsigned>(*month)},
                                   chrono::day{static_cast<unsigned>(*dayOfMonth)}};
  if (!day.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  const std::int64_t days = chrono::sys_days{day}.time_since_epoch().count();
  const std::int64_t unixSeconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
  const std::int64_t referenceMilliseconds = unixSeconds * 1000 + milliseconds - kReferenceToUnixMilliseconds;
  return Date::fromReferenceSeconds(static_cast<double>(referenceMilliseconds) / 1000.0);
}

}  // namespace tessary::vault
