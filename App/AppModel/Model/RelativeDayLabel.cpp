#include "App/AppModel/Model/RelativeDayLabel.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

#include "Core/Runtime/Clock.h"

namespace tessary::app {
namespace {

UDate toUDate(Date d) { return d.unixSeconds() * 1000.0; }

std::optional<UDate> startOfDay(icu::Calendar& cal, UDate moment) {
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(moment, status);
  cal.set(UCAL_HOUR_OF_DAY, 0);
  cal.set(UCAL_MINUTE, 0);
  cal.set(UCAL_SECOND, 0);
  cal.set(UCAL_MILLISECOND, 0);
  UDate start = cal.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return start;
}

std::string formatted(UDate moment, const icu::TimeZone& zone, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString("MMM d"), locale, status);
  if (U_FAILURE(status)) return {};
  format.setTimeZone(zone);
  icu::UnicodeString text;
  format.format(moment, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string relativeDayLabel(Date date, Date now, std::string_view timeZoneID, std::string_view localeID) {
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(),
                                                                                  int32_t(timeZoneID.size())))));
  icu::Locale locale(std::string(localeID).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone->clone(), locale, status));
  const UDate moment = toUDate(date);
  if (U_FAILURE(status) || !cal) return formatted(moment, *zone, locale);

  const auto today = startOfDay(*cal, toUDate(now));
  const auto day = startOfDay(*cal, moment);
  if (!today || !day) return formatted(moment, *zone, locale);
  if (*day == *today) return "Today";

  status = U_ZERO_ERROR;
  cal->setTime(*today, status);
  cal->add(UCAL_DATE, -1, status);
  const UDate yesterday = cal->getTime(status);
  if (U_SUCCESS(status) && *day == yesterday) return "Yesterday";

  // Whole days from that day's start to today's; a failed count counts as 0.
  // A later date gives a negative count, which read unsigned is never <= 6.
  status = U_ZERO_ERROR;
  cal->setTime(*day, status);
  int32_t count = cal->fieldDifference(*today, UCAL_DATE, status);
  if (U_FAILURE(status)) count = 0;
  if (static_cast<uint32_t>(count) <= 6) return std::to_string(count) + "d ago";
  return formatted(moment, *zone, locale);
}

std::string relativeDayLabel(Date date) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string zoneID;
  id.toUTF8String(zoneID);
  return relativeDayLabel(date, Clock::current()->wallNow(), zoneID, icu::Locale::getDefault().getName());
}

Date startOfLocalDay(Date moment) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(status));
  if (U_FAILURE(status) || !cal) return moment;
  const auto start = startOfDay(*cal, toUDate(moment));
  return start ? Date::fromUnixSeconds(*start / 1000.0) : moment;
}

}  // namespace tessary::app
