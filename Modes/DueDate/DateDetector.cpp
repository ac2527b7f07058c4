#include "Modes/DueDate/DateDetector.h"

#include <array>
#include <cstdint>
#include <string>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"
#include "Modes/DueDate/TimeOfDay.h"

namespace tessary::due_date {
namespace {

const text::RegexOptions kIgnoreCase{.caseInsensitive = true};

constexpr std::string_view kMonthNames =
    "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|"
    "oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)";

const text::Regex& monthFirst() {
  static const text::Regex regex(
      "(?<![a-z])" + std::string(kMonthNames) +
          R"(\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?![\d:a-z])(?:,?\s+(\d{4})(?![\d:]))?)",
      kIgnoreCase);
  return regex;
}

const text::Regex& dayFirst() {
  static const text::Regex regex(R"((?<![\d:./-])(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?)" +
                                     std::string(kMonthNames) + R"(\.?(?![a-z])(?:,?\s+(\d{4})(?![\d:]))?)",
                                 kIgnoreCase);
  return regex;
}

int monthNumber(const std::string& name) {
  static constexpr std::array<std::string_view, 12> kPrefixes{"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string prefix = text::lowercased(name).substr(0, 3);
  for (std::size_t k = 0; k < kPrefixes.size(); ++k)
    if (kPrefixes[k] == prefix) return static_cast<int>(k) + 1;
  return 0;
}

// Two-digit years fall in 1970 to 2069.
int fullYear(std::int64_t year, std::size_t digits) {
  if (digits > 2) return static_cast<int>(year);
  return static_cast<int>(year < 70 ? 2000 + year : 1900 + year);
}

struct Found {
  std::size_t position = 0;
  UDate moment = 0;
};

class Detector {
 public:
  Detector(std::string_view text, UDate reference, const CalendarDays& days)
      : text_(text), lowered_(text::lowercased(text)), reference_(reference), days_(days) {
    today_ = days_.startOfDay(reference_);
    if (today_) todayFields_ = days_.fields(*today_);
    time_ = readTimeOfDay(lowered_);
  }

  std::optional<DetectedDate> run() {
    if (!today_ || !todayFields_) return std::nullopt;
    writtenDates();
    numericDates();
    relativeWords();
    if (!best_) loneTime();
    if (!best_) return std::nullopt;
    const std::optional<CalendarDays::DayFields> fields = days_.fields(best_->moment);
    if (!fields) return std::nullopt;
    return DetectedDate{best_->moment, *fields};
  }

 private:
  void offer(std::size_t position, std::optional<UDate> moment) {
    if (!moment) return;
    if (!best_ || position < best_->position) best_ = Found{position, *moment};
  }

  // A calendar day, at the time the text names when it names one.
  std::optional<UDate> onDay(std::optional<UDate> dayStart) const {
    if (!dayStart) return std::nullopt;
    if (!time_) return dayStart;
    return days_.atTime(*dayStart, time_->hour, time_->minute);
  }

  void offerDay(std::size_t position, std::optional<int> year, std::int64_t month, std::int64_t day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return;
    offer(position, onDay(days_.day(year.value_or(todayFields_->year), static_cast<int>(month),
                                    static_cast<int>(day))));
  }

  void writtenDates() {
    for (const text::RegexMatch& match : monthFirst().allMatches(text_)) {
      const std::optional<std::int64_t> day = digitsValue(*match.group(2));
      const std::optional<std::int64_t> year = match.group(3) ? digitsValue(*match.group(3)) : std::nullopt;
      if (day)
        offerDay(match.whole().begin, year ? std::optional<int>(*year) : std::nullopt,
                 monthNumber(*match.group(1)), *day);
    }
    for (const text::RegexMatch& match : dayFirst().allMatches(text_)) {
      const std::optional<std::int64_t> day = digitsValue(*match.group(1));
      const std::optional<std::int64_t> year = match.group(3) ? digitsValue(*match.group(3)) : std::nullopt;
      if (day)
        offerDay(match.whole().begin, year ? std::optional<int>(*year) : std::nullopt,
                 monthNumber(*match.group(2)), *day);
    }
  }

  void numericDates() {
    static const text::Regex iso(R"((?<![\d:./-])(\d{4})-(\d{1,2})-(\d{1,2})(?![\d:./-]))");
    static const text::Regex monthFirstNumbers(
        R"((?<![\d:./-])(\d{1,2})([/-])(\d{1,2})(?:\2(\d{4}|\d{2}))?(?![\d:./-]))");
    static const text::Regex dotted(R"((?<![\d:./-])(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})(?![\d:./-]))");

    for (const text::RegexMatch& match : iso.allMatches(text_)) {
      const auto year = digitsValue(*match.group(1));
      const auto month = digitsValue(*match.group(2));
      const auto day = digitsValue(*match.group(3));
      if (year && month && day) offerDay(match.whole().begin, static_cast<int>(*year), *month, *day);
    }
    for (const text::RegexMatch& match : monthFirstNumbers.allMatches(text_)) {
      // A bare "3-15" reads as a range, not a date; slashes need no year.
      if (*match.group(2) == "-" && !match.group(4)) continue;
      auto month = digitsValue(*match.group(1));
      auto day = digitsValue(*match.group(3));
      if (!month || !day) continue;
      if (*month > 12 && *day <= 12) std::swap(*month, *day);  // only a day-first reading makes sense
      std::optional<int> year;
      if (const auto written = match.group(4)) {
        const auto value = digitsValue(*written);
        if (!value) continue;
        year = fullYear(*value, written->size());
      }
      offerDay(match.whole().begin, year, *month, *day);
    }
    for (const text::RegexMatch& match : dotted.allMatches(text_)) {
      const auto day = digitsValue(*match.group(1));
      const auto month = digitsValue(*match.group(2));
      const auto year = digitsValue(*match.group(3));
      if (day && month && year)
        offerDay(match.whole().begin, fullYear(*year, match.group(3)->size()), *month, *day);
    }
  }

  void relativeWords() {
    struct DayWord {
      std::string_view word;
      int offset;
    };
    static constexpr std::array<DayWord, 4> kDayWords{
        {{"yesterday", -1}, {"today", 0}, {"tonight", 0}, {"tomorrow", 1}}};
    static const std::array<text::Regex, 4> dayWords{text::Regex(wholeWordPattern("yesterday"), kIgnoreCase),
                                                     text::Regex(wholeWordPattern("today"), kIgnoreCase),
                                                     text::Regex(wholeWordPattern("tonight"), kIgnoreCase),
                                                     text::Regex(wholeWordPattern("tomorrow"), kIgnoreCase)};
    for (std::size_t k = 0; k < dayWords.size(); ++k) {
      if (const auto match = dayWords[k].firstMatch(text_)) {
        const auto day = days_.adding(*today_, UCAL_DATE, kDayWords[k].offset);
        offer(match->whole().begin, onDay(day ? days_.startOfDay(*day) : std::nullopt));
      }
    }

    static const text::Regex inHours(
        R"((?<![a-z])in\s+(\d+|an|a|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve)\s+)"
        R"((hours|hour|hrs|hr|minutes|minute|mins|min)(?![a-z]))",
        kIgnoreCase);
    if (const auto match = inHours.firstMatch(text_)) {
      if (const std::optional<std::int64_t> count = countWord(*match->group(1));
          count && *count <= 1'000'000) {
        const bool hours = text::lowercased(*match->group(2)).starts_with('h');
        offer(match->whole().begin,
              reference_ + static_cast<double>(*count) * (hours ? 3'600'000.0 : 60'000.0));
      }
    }

    static const text::Regex weekend(wholeWordPattern("weekend"), kIgnoreCase);
    if (const auto match = weekend.firstMatch(text_)) {
      const bool saturday = days_.weekday(*today_) == 7;
      offer(match->whole().begin, onDay(saturday ? today_ : days_.nextWeekday(*today_, 7)));
    }
  }

  void loneTime() {
    if (time_) offer(0, days_.atTime(*today_, time_->hour, time_->minute));
  }

  static std::optional<std::int64_t> countWord(const std::string& word) {
    static constexpr std::array<std::string_view, 13> kWords{"zero", "one",    "two",   "three", "four",
                                                             "five", "six",    "seven", "eight", "nine",
                                                             "ten",  "eleven", "twelve"};
    const std::string lowered = text::lowercased(word);
    if (lowered == "a" || lowered == "an") return 1;
    for (std::size_t k = 0; k < kWords.size(); ++k)
      if (kWords[k] == lowered) return static_cast<std::int64_t>(k);
    return digitsValue(word);
  }

  std::string_view text_;
  std::string lowered_;
  UDate reference_;
  const CalendarDays& days_;
  std::optional<UDate> today_;
  std::optional<CalendarDays::DayFields> todayFields_;
  std::optional<TimeOfDay> time_;
  std::optional<Found> best_;
};

}  // namespace

std::optional<DetectedDate> detectDate(std::string_view text, UDate reference, const CalendarDays& days) {
  return Detector(text, reference, days).run();
}

}  // namespace tessary::due_date
