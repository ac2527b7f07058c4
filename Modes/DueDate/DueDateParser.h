// Reads when something is due from a short phrase ("tomorrow 3pm", "next
// friday", "in 2 weeks", "eom", "jan 5") as a moment, relative to a reference
// moment and in the caller's calendar (its time zone and first weekday).
#pragma once

#include <unicode/calendar.h>

#include <optional>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary::DueDateParser {

// Nothing for no text, blank text, placeholders ("tbd", "n/a", "-") and
// phrases that name no date. Whole days count from the start of the
// reference moment's day; a named time of day is applied where the phrase
// names a day, otherwise the result is the start of that day.
std::optional<Date> parse(std::optional<std::string_view> text, Date relativeTo,
                          const icu::Calendar& calendar);

}  // namespace tessary::DueDateParser
