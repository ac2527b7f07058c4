// The calendar in which a point in time falls on a day: a calendar system and
// a time zone. Injected wherever a day is derived from a date, so the user's
// zone decides the day and tests can pin one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary {

struct CalendarDay {
  int year = 0;   // the year of the calendar's era
  int month = 0;  // 1...12 (13 in calendars that have a thirteenth month)
  int day = 0;

  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

class DayCalendar {
 public:
  // `timeZoneID` is an ICU/Olson id ("UTC", "Europe/Berlin", "GMT+01:00");
  // `localeID` picks the calendar system the way the user's locale does
  // ("en_US" is Gregorian, "th_TH" Buddhist; "@calendar=…" chooses one).
  // Throws std::invalid_argument for a zone ICU does not know.
  DayCalendar(std::string_view timeZoneID, std::string_view localeID);

  // The Gregorian calendar in the given zone.
  static DayCalendar gregorian(std::string_view timeZoneID);
  // The user's calendar: the process's default zone and locale (UTC when the
  // default zone is unknown).
  static DayCalendar current();

  const std::string& timeZoneID() const noexcept;

  // The year, month and day on which `date` falls; none when the calendar
  // cannot place it (not finite, or beyond the calendar's range).
  std::optional<CalendarDay> day(Date date) const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace tessary
