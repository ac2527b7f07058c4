// Day arithmetic in a caller-given ICU calendar: starts of days, whole-day and
// month steps, weekdays and weeks, all following the calendar's time zone
// (so a day across a daylight-saving change is still one day) and its first
// weekday. A skipped wall time moves to the next valid time; a repeated one
// takes its first occurrence.
#pragma once

#include <unicode/calendar.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace tessary::due_date {

class CalendarDays {
 public:
  explicit CalendarDays(const icu::Calendar& calendar);

  std::optional<UDate> startOfDay(UDate moment) const;
  // The moment moved by `amount` of `field` (days, weeks, months…), components not wrapped.
  std::optional<UDate> adding(UDate moment, UCalendarDateFields field, std::int64_t amount) const;
  // The day that starts at `dayStart`, at hour:minute:00.
  std::optional<UDate> atTime(UDate dayStart, int hour, int minute) const;
  // 1 = Sunday … 7 = Saturday.
  std::optional<int> weekday(UDate moment) const;
  // The start of the first day after `moment` (never its own day) falling on `weekday`.
  std::optional<UDate> nextWeekday(UDate moment, int weekday) const;
  // Start and end of the calendar week holding `moment`.
  std::optional<std::pair<UDate, UDate>> weekInterval(UDate moment) const;
  // The start of the last day of the month holding `moment`.
  std::optional<UDate> lastDayOfMonth(UDate moment) const;

  struct DayFields {
    int year;   // extended year: for Gregorian calendars the proleptic year
    int month;  // 1 to 12 (13 where the calendar has a leap month)
    int day;
  };
  std::optional<DayFields> fields(UDate moment) const;
  // The start of that day; nothing when the calendar has no such date.
  std::optional<UDate> day(int year, int month, int day) const;

 private:
  std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace tessary::due_date
