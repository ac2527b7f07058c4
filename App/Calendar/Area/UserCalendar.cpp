#include "App/Calendar/Area/UserCalendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <limits>

namespace tessary::calendar {

namespace {

UDate toUDate(Date d) { return d.unixSeconds() * 1000.0; }
Date fromUDate(UDate u) { return Date::fromUnixSeconds(u / 1000.0); }

std::unique_ptr<icu::TimeZone> zoneOf(const std::string& id) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

std::unique_ptr<icu::Calendar> calendarOf(const std::string& zone, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(
      icu::Calendar::createInstance(zoneOf(zone).release(), icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status)) return nullptr;
  cal->setLenient(true);
  return cal;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

UserCalendar::UserCalendar(std::string timeZoneID, std::string localeID)
    : timeZoneID_(std::move(timeZoneID)), localeID_(std::move(localeID)) {}

UserCalendar UserCalendar::current() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  return UserCalendar(utf8(id), icu::Locale::getDefault().getName());
}

std::string UserCalendar::format(Date date, std::string_view pattern) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), int32_t(pattern.size()))),
                                  icu::Locale(localeID_.c_str()), status);
  if (U_FAILURE(status)) return {};
  formatter.adoptTimeZone(zoneOf(timeZoneID_).release());
  icu::UnicodeString text;
  formatter.format(toUDate(date), text);
  return utf8(text);
}

std::string UserCalendar::shortTime(Date date) const {
  std::unique_ptr<icu::DateFormat> formatter(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(localeID_.c_str())));
  if (!formatter) return {};
  formatter->adoptTimeZone(zoneOf(timeZoneID_).release());
  icu::UnicodeString text;
  formatter->format(toUDate(date), text);
  return utf8(text);
}

std::optional<Date> UserCalendar::startOfDay(Date date) const {
  auto cal = calendarOf(timeZoneID_, localeID_);
  if (!cal) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  const UDate start = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(start);
}

std::optional<Date> UserCalendar::addingDays(Date date, int days) const {
  auto cal = calendarOf(timeZoneID_, localeID_);
  if (!cal) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  cal->add(UCAL_DATE, days, status);
  const UDate moved = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(moved);
}

bool UserCalendar::isSameDay(Date a, Date b) const {
  const auto x = startOfDay(a);
  const auto y = startOfDay(b);
  return x && y && *x == *y;
}

int UserCalendar::daysBetween(Date from, Date to) const {
  const auto a = startOfDay(from);
  const auto b = startOfDay(to);
  auto cal = calendarOf(timeZoneID_, localeID_);
  if (!a || !b || !cal) return 0;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(*a), status);
  const int32_t days = cal->fieldDifference(toUDate(*b), UCAL_DATE, status);
  return U_FAILURE(status) ? 0 : days;
}

std::unique_ptr<icu::Calendar> UserCalendar::icuCalendar() const { return calendarOf(timeZoneID_, localeID_); }

int UserCalendar::year(Date date) const {
  auto cal = calendarOf(timeZoneID_, localeID_);
  if (!cal) return 0;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  return cal->get(UCAL_EXTENDED_YEAR, status);
}

std::optional<Date> UserCalendar::date(long long year, long long month, long long day, long long hour,
                                       long long minute) const {
  auto cal = calendarOf(timeZoneID_, localeID_);
  if (!cal) return std::nullopt;
  constexpr long long kMax = std::numeric_limits<int32_t>::max();
  for (long long v : {year, month, day, hour, minute})
    if (v > kMax || v < -kMax) return std::nullopt;
  cal->clear();
  cal->set(UCAL_EXTENDED_YEAR, int32_t(year));
  cal->set(UCAL_MONTH, int32_t(month - 1));
  // Lenient: fields out of range carry over into the next larger one.
  cal->set(UCAL_DATE, int32_t(day));
  cal->set(UCAL_HOUR_OF_DAY, int32_t(hour));
  cal->set(UCAL_MINUTE, int32_t(minute));
  UErrorCode status = U_ZERO_ERROR;
  const UDate result = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromUDate(result);
}

}  // namespace tessary::calendar
