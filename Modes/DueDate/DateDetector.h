// Finds a date in free text: written dates ("march 20", "5th of January 2027",
// "3/15", "2026-03-20", "20.03.2026"), a few relative words ("yesterday",
// "in 2 hours", "this weekend") and, failing those, a lone time of day, read
// against a reference moment in a given calendar.
#pragma once

#include <string_view>

#include "Modes/DueDate/CalendarDays.h"

namespace tessary::due_date {

struct DetectedDate {
  UDate moment;                    // the day's start, or the time the text names
  CalendarDays::DayFields fields;  // the day of `moment` in the calendar
};

// The first date in the text (by position); a lone time of day only when there
// is no date. Nothing when the text names none, or names a date that does not exist.
std::optional<DetectedDate> detectDate(std::string_view text, UDate reference, const CalendarDays& days);

}  // namespace tessary::due_date
