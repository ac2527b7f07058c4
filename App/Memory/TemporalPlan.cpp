#include "App/Memory/TemporalPlan.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include "App/Memory/PlanCalendarICU.h"
#include "App/Memory/QuestionWords.h"

namespace tessary::memory {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"january", "february", "march",     "april",
                                                        "may",     "june",     "july",      "august",
                                                        "september", "october", "november", "december"};
constexpr std::array<std::string_view, 3> kMonthPrepositions{"in", "during", "around"};
constexpr double kRecentWindow = 5'184'000;  // 60 days
constexpr double kOneDay = 86'400;

UDate toUDate(Date d) { return d.unixSeconds() * 1000.0; }
Date fromUDate(UDate u) { return Date::fromUnixSeconds(u / 1000.0); }

enum class Unit { day, week, month };

// The calendar unit containing the calendar's time, shifted by `offset` units.
std::optional<DateInterval> unitInterval(const icu::Calendar& base, Unit unit, int offset) {
  std::unique_ptr<icu::Calendar> cal(base.clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  if (unit == Unit::month) cal->set(UCAL_DATE, 1);
  (void)cal->getTime(status);
  if (unit == Unit::week) {
    const int first = cal->getFirstDayOfWeek(status);
    for (int guard = 0; guard < 7 && cal->get(UCAL_DAY_OF_WEEK, status) != first; ++guard)
      cal->add(UCAL_DATE, -1, status);
  }
  const UCalendarDateFields field = unit == Unit::day ? UCAL_DATE : unit == Unit::week ? UCAL_WEEK_OF_YEAR : UCAL_MONTH;
  if (offset != 0) cal->add(field, offset, status);
  const UDate start = cal->getTime(status);
  cal->add(field, 1, status);
  const UDate end = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  // The unit ends just before the next one begins.
  return DateInterval{fromUDate(start), fromUDate(end - 1)};
}

std::optional<long long> wholeNumber(const std::string& word) {
  if (word.empty()) return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

bool isYear(long long n) { return n >= 1900 && n <= 2100; }

std::optional<TimeScope> monthScope(const std::vector<std::string>& words, const icu::Calendar& base) {
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    const auto name = kMonthNames[m];
    std::size_t position = words.size();
    for (std::size_t i = 0; i < words.size(); ++i)
      if (words[i] == name) {
        position = i;
        break;
      }
    if (position == words.size()) continue;
    const std::string* previous = position > 0 ? &words[position - 1] : nullptr;
    const std::string* next = position + 1 < words.size() ? &words[position + 1] : nullptr;

    std::set<std::string> cue;
    if (previous)
      for (auto p : kMonthPrepositions)
        if (*previous == p) cue.insert(*previous);
    std::optional<long long> year, day;
    for (const std::string* word : {previous, next}) {
      if (!word) continue;
      const auto n = wholeNumber(*word);
      if (!n) continue;
      if (isYear(*n)) {
        year = n;
        cue.insert(*word);
      } else if (*n >= 1 && *n <= 31) {
        day = n;
        cue.insert(*word);
      }
    }
    if (day && !year && position + 2 < words.size()) {
      const auto n = wholeNumber(words[position + 2]);
      if (n && isYear(*n)) {
        year = n;
        cue.insert(words[position + 2]);
      }
    }
    if (cue.empty()) continue;

    std::unique_ptr<icu::Calendar> cal(base.clone());
    UErrorCode status = U_ZERO_ERROR;
    const int currentYear = cal->get(UCAL_YEAR, status);
    cal->clear();
    cal->setLenient(false);
    cal->set(static_cast<int32_t>(year.value_or(currentYear)), static_cast<int32_t>(m), static_cast<int32_t>(day.value_or(1)));
    UDate date = cal->getTime(status);
    if (U_FAILURE(status)) continue;
    if (!year && date > base.getTime(status)) {
      UErrorCode back = U_ZERO_ERROR;
      std::unique_ptr<icu::Calendar> earlier(cal->clone());
      earlier->add(UCAL_YEAR, -1, back);
      const UDate moved = earlier->getTime(back);
      if (U_SUCCESS(back)) {
        cal.reset(earlier.release());
        date = moved;
      }
    }
    const auto interval = unitInterval(*cal, day ? Unit::day : Unit::month, 0);
    if (!interval) continue;
    cue.insert(std::string(name));
    return TimeScope{*interval, std::move(cue)};
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<icu::Calendar> makeCalendar(const PlanCalendar& wanted, Date now) {
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone* zone = wanted.timeZone.empty()
                            ? icu::TimeZone::createDefault()
                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(wanted.timeZone));
  const icu::Locale locale = wanted.locale.empty() ? icu::Locale::getDefault() : icu::Locale(wanted.locale.c_str());
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone, locale, status));
  if (U_FAILURE(status) || !cal) return nullptr;
  cal->setTime(toUDate(now), status);
  if (U_FAILURE(status)) return nullptr;
  return cal;
}

std::optional<TimeScope> timeScope(std::string_view text, Date now, const PlanCalendar& calendar, bool allowRecent) {
  const auto cal = makeCalendar(calendar, now);
  const auto words = questionTokens(text);
  if (cal) {
    struct Rule {
      std::string_view phrase;
      Unit unit;
      int offset;
    };
    static constexpr std::array<Rule, 6> rules{{{"yesterday", Unit::day, -1},
                                                {"today", Unit::day, 0},
                                                {"last week", Unit::week, -1},
                                                {"this week", Unit::week, 0},
                                                {"last month", Unit::month, -1},
                                                {"this month", Unit::month, 0}}};
    for (const auto& rule : rules) {
      if (!containsPhrase(rule.phrase, words)) continue;
      if (const auto interval = unitInterval(*cal, rule.unit, rule.offset)) {
        std::set<std::string> named;
        for (const auto& w : questionTokens(rule.phrase)) named.insert(w);
        return TimeScope{*interval, std::move(named)};
      }
    }
    if (auto scope = monthScope(words, *cal)) return scope;
  }
  if (allowRecent && (containsPhrase("recently", words) || containsPhrase("recent", words)))
    return TimeScope{{now.adding(-kRecentWindow), now.adding(kOneDay)}, {"recent", "recently"}};
  return std::nullopt;
}

TemporalPlan plan(std::string_view question, const std::optional<std::string>& typed, Date now,
                  const PlanCalendar& calendar) {
  TemporalPlan result;
  const auto questionCue = recencyCue(question);
  const auto typedCue = typed ? recencyCue(*typed) : RecencyCue{};
  result.newestFirst = questionCue.found || typedCue.found;

  const auto typedStrict = typed ? timeScope(*typed, now, calendar, false) : std::nullopt;
  const auto questionStrict = timeScope(question, now, calendar, false);
  const auto typedLoose = typed ? timeScope(*typed, now, calendar, true) : std::nullopt;
  const auto questionLoose = timeScope(question, now, calendar, true);
  std::optional<TimeScope> loose;
  if (!result.newestFirst) loose = typedLoose ? typedLoose : questionLoose;

  result.scope = typedStrict ? typedStrict : questionStrict ? questionStrict : loose;
  if (questionLoose) result.strip.insert(questionLoose->words.begin(), questionLoose->words.end());
  if (typedLoose) result.strip.insert(typedLoose->words.begin(), typedLoose->words.end());
  result.strip.insert(questionCue.words.begin(), questionCue.words.end());
  result.strip.insert(typedCue.words.begin(), typedCue.words.end());
  return result;
}

}  // namespace tessary::memory
