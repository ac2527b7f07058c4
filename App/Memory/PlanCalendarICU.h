// The ICU calendar of a `PlanCalendar`, for code that reckons with ICU itself.
#pragma once

#include <unicode/calendar.h>

#include <memory>

#include "App/Memory/TemporalPlan.h"

namespace tessary::memory {

// Set to `now`; null when ICU cannot make it.
std::unique_ptr<icu::Calendar> makeCalendar(const PlanCalendar& wanted, Date now);

}  // namespace tessary::memory
