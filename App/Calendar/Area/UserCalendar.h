// Days, fields and formatted texts of dates in the user's calendar (a time
// zone and a locale, ICU), pinned in tests.
#pragma once

#include <unicode/calendar.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary::calendar {

class UserCalendar {
 public:
  UserCalendar(std::string timeZoneID, std::string localeID);
  // The process's zone and locale.
  static UserCalendar current();

  const std::string& timeZoneID() const { return timeZoneID_; }
  const std::string& localeID() const { return localeID_; }

  // `date` formatted with an ICU pattern ("MMM", "d", "EEEE, MMM d").
  std::string format(Date date, std::string_view pattern) const;
  // The short time style, no date.
  std::string shortTime(Date date) const;
  std::optional<Date> startOfDay(Date date) const;
  // `days` calendar days later (DST-aware); none when ICU cannot form it.
  std::optional<Date> addingDays(Date date, int days) const;
  bool isSameDay(Date a, Date b) const;
  // Whole days from the start of `from`'s day to the start of `to`'s (0 when
  // ICU cannot count them).
  int daysBetween(Date from, Date to) const;
  // An ICU calendar of this zone and locale (for the due-date parser).
  std::unique_ptr<icu::Calendar> icuCalendar() const;
  int year(Date date) const;
  // The date of the given fields; out-of-range fields carry over (day 0 of
  // July is the last of June). None when ICU cannot form it.
  std::optional<Date> date(long long year, long long month, long long day, long long hour, long long minute) const;

 private:
  std::string timeZoneID_;
  std::string localeID_;
};

}  // namespace tessary::calendar
