#include "Modes/DueDate/CalendarDays.h"

#include <limits>

namespace tessary::due_date {

CalendarDays::CalendarDays(const icu::Calendar& calendar) : calendar_(calendar.clone()) {
  if (!calendar_) return;
  calendar_->setLenient(true);
  calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

std::optional<UDate> CalendarDays::startOfDay(UDate moment) const {
  if (!calendar_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(moment, status);
  calendar_->set(UCAL_HOUR_OF_DAY, 0);
  calendar_->set(UCAL_MINUTE, 0);
  calendar_->set(UCAL_SECOND, 0);
  calendar_->set(UCAL_MILLISECOND, 0);
  const UDate start = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return start;
}

std::optional<UDate> CalendarDays::adding(UDate moment, UCalendarDateFields field,
                                          std::int64_t amount) const {
  if (!calendar_) return std::nullopt;
  if (amount < std::numeric_limits<int32_t>::min() || amount > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(moment, status);
  calendar_->add(field, static_cast<int32_t>(amount), status);
  const UDate result = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

std::optional<UDate> CalendarDays::atTime(UDate dayStart, int hour, int minute) const {
  if (!calendar_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(dayStart, status);
  calendar_->set(UCAL_HOUR_OF_DAY, hour);
  calendar_->set(UCAL_MINUTE, minute);
  calendar_->set(UCAL_SECOND, 0);
  calendar_->set(UCAL_MILLISECOND, 0);
  const UDate result = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

std::optional<int> CalendarDays::weekday(UDate moment) const {
  if (!calendar_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(moment, status);
  const int32_t result = calendar_->get(UCAL_DAY_OF_WEEK, status);
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

std::optional<UDate> CalendarDays::nextWeekday(UDate moment, int weekday) const {
  const std::optional<UDate> dayStart = startOfDay(moment);
  if (!dayStart) return std::nullopt;
  for (int offset = 1; offset <= 7; ++offset) {
    const std::optional<UDate> later = adding(*dayStart, UCAL_DATE, offset);
    const std::optional<UDate> start = later ? startOfDay(*later) : std::nullopt;
    if (!start) return std::nullopt;
    if (this->weekday(*start) == weekday) return start;
  }
  return std::nullopt;
}

std::optional<std::pair<UDate, UDate>> CalendarDays::weekInterval(UDate moment) const {
  const std::optional<UDate> dayStart = startOfDay(moment);
  const std::optional<int> day = dayStart ? weekday(*dayStart) : std::nullopt;
  if (!day) return std::nullopt;
  const int daysBack = (*day - static_cast<int>(calendar_->getFirstDayOfWeek()) + 7) % 7;
  const std::optional<UDate> back = adding(*dayStart, UCAL_DATE, -daysBack);
  const std::optional<UDate> start = back ? startOfDay(*back) : std::nullopt;
  const std::optional<UDate> forward = start ? adding(*start, UCAL_DATE, 7) : std::nullopt;
  const std::optional<UDate> end = forward ? startOfDay(*forward) : std::nullopt;
  if (!end) return std::nullopt;
  return std::pair{*start, *end};
}

std::optional<UDate> CalendarDays::lastDayOfMonth(UDate moment) const {
  if (!calendar_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(moment, status);
  const int32_t lastDay = calendar_->getActualMaximum(UCAL_DATE, status);
  calendar_->set(UCAL_DATE, lastDay);
  const UDate day = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return startOfDay(day);
}

std::optional<CalendarDays::DayFields> CalendarDays::fields(UDate moment) const {
  if (!calendar_) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(moment, status);
  DayFields result{calendar_->get(UCAL_EXTENDED_YEAR, status), calendar_->get(UCAL_MONTH, status) + 1,
                   calendar_->get(UCAL_DATE, status)};
  if (U_FAILURE(status)) return std::nullopt;
  return result;
}

std::optional<UDate> CalendarDays::day(int year, int month, int day) const {
  if (!calendar_) return std::nullopt;
  calendar_->clear();
  calendar_->set(UCAL_EXTENDED_YEAR, year);
  calendar_->set(UCAL_MONTH, month - 1);
  calendar_->set(UCAL_DATE, day);
  UErrorCode status = U_ZERO_ERROR;
  const UDate moment = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  // The calendar is lenient: a date it rolled over (February 30) does not exist.
  const std::optional<DayFields> check = fields(moment);
  if (!check || check->year != year || check->month != month || check->day != day) return std::nullopt;
  return startOfDay(moment);
}

}  // namespace tessary::due_date
