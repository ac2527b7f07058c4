// The short day label of a date in library lists and review sheets: "Today",
// "Yesterday", "3d ago", else the abbreviated month and day ("Mar 3").
#pragma once

#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary::app {

// With the user's calendar (the process's time zone and locale) and the
// current clock, read on every call.
std::string relativeDayLabel(Date date);

// The start of the moment's day in the system's time zone and calendar.
Date startOfLocalDay(Date moment);

// With a given moment, ICU time zone id and locale id.
std::string relativeDayLabel(Date date, Date now, std::string_view timeZoneID, std::string_view localeID);

}  // namespace tessary::app
