#include "Modes/DueDate/DueDateParser.h"

#include <array>
#include <cstdint>
#include <string>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"
#include "Modes/DueDate/CalendarDays.h"
#include "Modes/DueDate/DateDetector.h"
#include "Modes/DueDate/TimeOfDay.h"

namespace tessary::DueDateParser {
namespace {

using due_date::CalendarDays;
using due_date::TimeOfDay;

const text::RegexOptions kIgnoreCase{.caseInsensitive = true};

// Phrases are matched as whole words too, so "meow" is not "eow" and "geode" not "eod".
text::Regex words(std::string_view phrase) {
  return text::Regex(due_date::wholeWordPattern(phrase), kIgnoreCase);
}

UDate toUDate(Date date) {
  return date.unixSeconds() * 1000.0;
}
Date fromUDate(UDate moment) {
  return Date::fromUnixSeconds(moment / 1000.0);
}

bool isPlaceholder(const std::string& lowered) {
  static constexpr std::array<std::string_view, 7> kPlaceholders{"null", "none", "n/a",   "na",
                                                                 "tbd",  "-",    "\u2014"};
  for (std::string_view placeholder : kPlaceholders)
    if (lowered == placeholder) return true;
  return false;
}

struct WeekdayPattern {
  const char* pattern;
  int weekday;  // 1 = Sunday
};

std::optional<int> namedWeekday(const std::string& lowered) {
  static constexpr std::array<WeekdayPattern, 7> kPatterns{{{"mon(day)?", 2},
                                                            {"tue(s(day)?)?", 3},
                                                            {"wed(nesday)?", 4},
                                                            {"thu(r(s(day)?)?)?", 5},
                                                            {"fri(day)?", 6},
                                                            {"sat(urday)?", 7},
                                                            {"sun(day)?", 1}}};
  static const std::array<text::Regex, 7> regexes = [] {
    auto make = [](const WeekdayPattern& p) {
      return text::Regex(std::string("(?<![a-z])") + p.pattern + "\\.?(?![a-z])", kIgnoreCase);
    };
    return std::array<text::Regex, 7>{make(kPatterns[0]), make(kPatterns[1]), make(kPatterns[2]),
                                      make(kPatterns[3]), make(kPatterns[4]), make(kPatterns[5]),
                                      make(kPatterns[6])};
  }();
  for (std::size_t k = 0; k < regexes.size(); ++k)
    if (regexes[k].matchesAnywhere(lowered)) return kPatterns[k].weekday;
  return std::nullopt;
}

struct Duration {
  UCalendarDateFields field;
  std::int64_t amount;
};

std::optional<std::int64_t> countWordValue(const std::string& word) {
  struct Count {
    std::string_view word;
    int value;
  };
  static constexpr std::array<Count, 15> kCounts{{{"a", 1},
                                                  {"an", 1},
                                                  {"one", 1},
                                                  {"two", 2},
                                                  {"three", 3},
                                                  {"four", 4},
                                                  {"five", 5},
                                                  {"six", 6},
                                                  {"seven", 7},
                                                  {"eight", 8},
                                                  {"nine", 9},
                                                  {"ten", 10},
                                                  {"eleven", 11},
                                                  {"twelve", 12},
                                                  {"couple of", 2}}};
  for (const Count& count : kCounts)
    if (count.word == word) return count.value;
  return std::nullopt;
}

// A duration named in the text ("in 3 days", "2w", "a couple of weeks", "3 days ago").
struct FoundDuration {
  std::optional<Duration> duration;  // absent when the count is too large to use
};

std::optional<FoundDuration> findDuration(const std::string& lowered) {
  static const text::Regex numeric(R"((?<![a-z\d.])(\d+)\s*(days|day|d|weeks|week|w|months|month)(?![a-z]))",
                                   kIgnoreCase);
  static const text::Regex spelled(
      R"((?<![a-z])(couple of|an|a|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)\s+)"
      R"((days|day|weeks|week|months|month)(?![a-z]))",
      kIgnoreCase);
  static const text::Regex agoAfter(R"(^\s*ago(?![a-z]))", kIgnoreCase);

  std::optional<text::RegexMatch> match = numeric.firstMatch(lowered);
  std::optional<std::int64_t> count;
  if (match) {
    count = due_date::digitsValue(*match->group(1));
  } else {
    match = spelled.firstMatch(lowered);
    if (!match) return std::nullopt;
    count = countWordValue(*match->group(1));
  }
  if (!count) return FoundDuration{};  // more digits than a count can hold

  const std::string unit = *match->group(2);
  Duration duration{UCAL_DATE, *count};
  if (unit.starts_with('m')) {
    duration.field = UCAL_MONTH;
  } else if (unit.starts_with('w')) {
    if (*count > INT32_MAX / 7) return FoundDuration{};
    duration.amount = *count * 7;
  }
  // "3 days ago" lies in the past.
  if (agoAfter.matchesAnywhere(std::string_view(lowered).substr(match->whole().end)))
    duration.amount = -duration.amount;
  return FoundDuration{duration};
}

class Parser {
 public:
  Parser(const std::string& trimmed, const std::string& lowered, UDate reference, UDate today,
         const CalendarDays& days)
      : trimmed_(trimmed), lowered_(lowered), reference_(reference), today_(today), days_(days) {
    time_ = due_date::readTimeOfDay(lowered_);
  }

  std::optional<UDate> run() const {
    static const text::Regex monthName(
        R"((?<![a-z])(jan(uary)?|feb(ruary)?|mar(ch)?|apr(il)?|may|jun(e)?|jul(y)?|aug(ust)?|sep(t(ember)?)?|oct(ober)?|nov(ember)?|dec(ember)?)\.?(?![a-z]))",
        kIgnoreCase);
    static const text::Regex numericDate(
        R"((?<![\d:./-])(\d{1,2}/\d{1,2}(/\d{2,4})?|\d{4}-\d{1,2}-\d{1,2}|\d{1,2}-\d{1,2}-\d{2,4})(?![\d:./-]))",
        kIgnoreCase);
    static const text::Regex next = words("next");
    static const text::Regex dayAfterTomorrow = words("day after tomorrow");
    static const text::Regex tomorrow = words("tomorrow");
    static const std::array<text::Regex, 4> sameDay{words("today"), words("eod"), words("end of day"),
                                                    words("tonight")};
    static const std::array<text::Regex, 2> endOfWeek{words("end of week"), words("eow")};
    static const std::array<text::Regex, 2> endOfMonth{words("end of month"), words("eom")};
    static const text::Regex nextWeek = words("next week");
    static const text::Regex nextMonth = words("next month");

    // 1: a written date the detector can read.
    if (monthName.matchesAnywhere(lowered_) || numericDate.matchesAnywhere(lowered_)) {
      if (const auto detected = due_date::detectDate(trimmed_, reference_, days_))
        return writtenDate(*detected);
    }
    // 2: a weekday; "next" means the one in the following calendar week.
    if (const std::optional<int> weekday = namedWeekday(lowered_)) {
      if (next.matchesAnywhere(lowered_)) {
        const auto week = days_.weekInterval(today_);
        if (!week) return std::nullopt;
        return withTime(days_.nextWeekday(week->second - 1000.0, *weekday));
      }
      return withTime(days_.nextWeekday(today_, *weekday));
    }
    if (dayAfterTomorrow.matchesAnywhere(lowered_)) return withTime(daysFromToday(2));
    if (tomorrow.matchesAnywhere(lowered_)) return withTime(daysFromToday(1));
    for (const text::Regex& phrase : sameDay)
      if (phrase.matchesAnywhere(lowered_)) return withTime(today_);
    for (const text::Regex& phrase : endOfWeek)
      if (phrase.matchesAnywhere(lowered_)) return days_.nextWeekday(today_, 6);
    if (const std::optional<FoundDuration> found = findDuration(lowered_)) {
      if (!found->duration) return std::nullopt;
      return startOf(days_.adding(today_, found->duration->field, found->duration->amount));
    }
    for (const text::Regex& phrase : endOfMonth)
      if (phrase.matchesAnywhere(lowered_)) return days_.lastDayOfMonth(today_);
    if (nextWeek.matchesAnywhere(lowered_)) return startOf(days_.adding(today_, UCAL_DATE, 7));
    if (nextMonth.matchesAnywhere(lowered_)) return startOf(days_.adding(today_, UCAL_MONTH, 1));
    // 11: whatever else the detector reads, with its own time.
    if (const auto detected = due_date::detectDate(trimmed_, reference_, days_)) return detected->moment;
    return std::nullopt;
  }

 private:
  std::optional<UDate> daysFromToday(int days) const {
    return startOf(days_.adding(today_, UCAL_DATE, days));
  }

  std::optional<UDate> startOf(std::optional<UDate> moment) const {
    return moment ? days_.startOfDay(*moment) : std::nullopt;
  }

  std::optional<UDate> withTime(std::optional<UDate> dayStart) const {
    if (!dayStart) return std::nullopt;
    if (time_) {
      if (const std::optional<UDate> timed = days_.atTime(*dayStart, time_->hour, time_->minute))
        return timed;
    }
    return dayStart;
  }

  std::optional<UDate> writtenDate(const due_date::DetectedDate& detected) const {
    static const text::Regex fourDigitYear(R"((?<!\d)(19|20)\d{2}(?!\d))");
    static const text::Regex shortYear(R"((?<![\d:])\d{1,2}[/.-]\d{1,2}[/.-]\d{2}(?!\d))");
    const auto& [year, month, day] = detected.fields;
    if (fourDigitYear.matchesAnywhere(lowered_) || shortYear.matchesAnywhere(lowered_))
      return withTime(days_.day(year, month, day));

    const auto today = days_.fields(today_);
    if (!today) return std::nullopt;
    const std::optional<UDate> thisYear = days_.day(today->year, month, day);
    if (!thisYear) return std::nullopt;
    if (*thisYear >= today_) return withTime(thisYear);
    return withTime(days_.day(today->year + 1, month, day));
  }

  const std::string& trimmed_;
  const std::string& lowered_;
  UDate reference_;
  UDate today_;
  const CalendarDays& days_;
  std::optional<TimeOfDay> time_;
};

}  // namespace

std::optional<Date> parse(std::optional<std::string_view> text, Date relativeTo,
                          const icu::Calendar& calendar) {
  if (!text) return std::nullopt;
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(*text);
  if (trimmed.empty()) return std::nullopt;
  const std::string lowered = text::lowercased(trimmed);
  if (isPlaceholder(lowered)) return std::nullopt;

  const CalendarDays days(calendar);
  const UDate reference = toUDate(relativeTo);
  const std::optional<UDate> today = days.startOfDay(reference);
  if (!today) return std::nullopt;
  const std::optional<UDate> due = Parser(trimmed, lowered, reference, *today, days).run();
  if (!due) return std::nullopt;
  return fromUDate(*due);
}

}  // namespace tessary::DueDateParser
