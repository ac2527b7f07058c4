#include "Storage/Graph/DayCalendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <stdexcept>

namespace tessary {

struct DayCalendar::Impl {
  std::string timeZoneID;
  // A configured prototype; each lookup works on its own clone, since setting
  // the time changes an ICU calendar.
  std::unique_ptr<icu::Calendar> prototype;
};

namespace {

bool isKnownZone(const icu::TimeZone& zone) {
  return zone != icu::TimeZone::getUnknown();
}

}  // namespace

DayCalendar::DayCalendar(std::string_view timeZoneID, std::string_view localeID) {
  const icu::UnicodeString zoneID = icu::UnicodeString::fromUTF8(
      icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(zoneID));
  if (!zone || !isKnownZone(*zone)) {
    throw std::invalid_argument("Unknown time zone \"" + std::string(timeZoneID) + "\".");
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zone.release(), icu::Locale(std::string(localeID).c_str()), status));
  if (U_FAILURE(status) || !calendar) {
    throw std::invalid_argument("No calendar for the locale \"" + std::string(localeID) + "\".");
  }
  // Strict: a time outside the calendar's range fails instead of being pinned to its edge.
  calendar->setLenient(false);
  auto impl = std::make_shared<Impl>();
  impl->timeZoneID = std::string(timeZoneID);
  impl->prototype = std::move(calendar);
  impl_ = std::move(impl);
}

DayCalendar DayCalendar::gregorian(std::string_view timeZoneID) {
  return DayCalendar(timeZoneID, "en_US_POSIX@calendar=gregorian");
}

DayCalendar DayCalendar::current() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  std::string zoneID = "UTC";
  if (zone && isKnownZone(*zone)) {
    icu::UnicodeString id;
    zone->getID(id);
    zoneID.clear();
    id.toUTF8String(zoneID);
  }
  try {
    return DayCalendar(zoneID, icu::Locale::getDefault().getName());
  } catch (const std::invalid_argument&) {
    return gregorian("UTC");
  }
}

const std::string& DayCalendar::timeZoneID() const noexcept {
  return impl_->timeZoneID;
}

std::optional<CalendarDay> DayCalendar::day(Date date) const {
  const double millis = date.unixSeconds() * 1000.0;
  if (!std::isfinite(millis)) return std::nullopt;
  std::unique_ptr<icu::Calendar> calendar(impl_->prototype->clone());
  if (!calendar) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(millis, status);
  const int year = calendar->get(UCAL_YEAR, status);
  const int month = calendar->get(UCAL_MONTH, status);
  const int day = calendar->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return std::nullopt;
  return CalendarDay{year, month + 1, day};
}

}  // namespace tessary
