// The time a question asks about: a window of document creation times, a
// newest-first wish, and the words that said so (left out of the search).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace tessary::memory {

// A calendar to reckon days, weeks and months in. Empty fields mean the
// user's: the process's default time zone and locale (first weekday).
struct PlanCalendar {
  std::string timeZone;
  std::string locale;
};

// Both ends included.
struct DateInterval {
  Date start;
  Date end;

  bool contains(Date d) const { return start <= d && d <= end; }
  bool operator==(const DateInterval&) const = default;
};

struct TimeScope {
  DateInterval interval;
  std::set<std::string> words;

  bool operator==(const TimeScope&) const = default;
};

struct TemporalPlan {
  std::optional<TimeScope> scope;
  bool newestFirst = false;
  std::set<std::string> strip;

  bool operator==(const TemporalPlan&) const = default;
};

// The first time rule the text meets (yesterday, today, last/this week,
// last/this month, a month name with a preposition, day or year, and, when
// allowed, "recent"/"recently").
std::optional<TimeScope> timeScope(std::string_view text, Date now, const PlanCalendar& calendar,
                                   bool allowRecent);

// The plan of a question and, when the caller searches a rewritten form, of
// the user's own wording too.
TemporalPlan plan(std::string_view question, const std::optional<std::string>& typed, Date now,
                  const PlanCalendar& calendar = {});

}  // namespace tessary::memory
