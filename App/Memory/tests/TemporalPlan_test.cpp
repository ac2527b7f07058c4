#include "App/Memory/TemporalPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace tessary::memory {
namespace {

// Reckoned in UTC with weeks starting on Sunday (en_US), so expected
// intervals are plain sums of days.
const PlanCalendar kCalendar{"UTC", "en_US"};
constexpr double kDay = 86'400;

Date utc(int year, int month, int day, int hour = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return Date::fromUnixSeconds(static_cast<double>(timegm(&t)));
}

DateInterval days(Date start, double count) { return {start, start.adding(count * kDay - 0.001)}; }

// Ends are a millisecond before the next unit, give or take rounding.
::testing::AssertionResult sameInterval(const DateInterval& a, const DateInterval& b) {
  if (a.start == b.start && std::abs(a.end.sinceReference - b.end.sinceReference) < 1e-5)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "[" << a.start.sinceReference << ", " << a.end.sinceReference << "] vs ["
                                       << b.start.sinceReference << ", " << b.end.sinceReference << "]";
}

TEST(TemporalPlan, TimeRules) {
  const Date now = utc(2024, 5, 15, 10);  // a Wednesday
  struct Case {
    const char* text;
    std::optional<DateInterval> interval;
    std::set<std::string> words;
  } cases[] = {
      {"what did we decide yesterday", days(utc(2024, 5, 14), 1), {"yesterday"}},
      {"Yesterday's notes", days(utc(2024, 5, 14), 1), {"yesterday"}},
      {"yesterday and today", days(utc(2024, 5, 14), 1), {"yesterday"}},
      {"notes from today", days(utc(2024, 5, 15), 1), {"today"}},
      {"notes from last week", days(utc(2024, 5, 5), 7), {"last", "week"}},
      {"this week", days(utc(2024, 5, 12), 7), {"this", "week"}},
      {"last month", days(utc(2024, 4, 1), 30), {"last", "month"}},
      {"this month", days(utc(2024, 5, 1), 31), {"this", "month"}},
      {"in march", days(utc(2024, 3, 1), 31), {"in", "march"}},
      {"during june", days(utc(2023, 6, 1), 30), {"during", "june"}},
      {"march 3 2024", days(utc(2024, 3, 3), 1), {"march", "3", "2024"}},
      {"march 2031", days(utc(2031, 3, 1), 31), {"march", "2031"}},
      {"may I see the budget", std::nullopt, {}},
      {"march 45", std::nullopt, {}},
      {"march", std::nullopt, {}},
      {"february 30", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto scope = timeScope(c.text, now, kCalendar, false);
    ASSERT_EQ(scope.has_value(), c.interval.has_value()) << c.text;
    if (!scope) continue;
    EXPECT_TRUE(sameInterval(scope->interval, *c.interval)) << c.text;
    EXPECT_EQ(scope->words, c.words) << c.text;
  }
}

TEST(TemporalPlan, MonthAskedBeforeItComesIsLastYears) {
  const auto scope = timeScope("in march", utc(2024, 2, 10), kCalendar, false);
  ASSERT_TRUE(scope);
  EXPECT_TRUE(sameInterval(scope->interval, days(utc(2023, 3, 1), 31)));
}

TEST(TemporalPlan, WeeksFollowTheCalendarsFirstWeekday) {
  const auto scope = timeScope("this week", utc(2024, 5, 15, 10), {"UTC", "de_DE"}, false);
  ASSERT_TRUE(scope);
  EXPECT_TRUE(sameInterval(scope->interval, days(utc(2024, 5, 13), 7)));  // Monday
}

TEST(TemporalPlan, DaysFollowTheTimeZone) {
  // 23:30 UTC on the 14th is already the 15th in Berlin.
  const auto scope = timeScope("today", utc(2024, 5, 14, 23).adding(1800), {"Europe/Berlin", "de_DE"}, false);
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->interval.start, utc(2024, 5, 14, 22));
}

TEST(TemporalPlan, Plans) {
  const Date now = utc(2024, 5, 15, 10);
  {
    const auto p = plan("what's the latest on the budget", std::nullopt, now, kCalendar);
    EXPECT_TRUE(p.newestFirst);
    EXPECT_FALSE(p.scope);
    EXPECT_EQ(p.strip, (std::set<std::string>{"latest"}));
  }
  {
    const auto p = plan("most recent recording", std::nullopt, now, kCalendar);
    EXPECT_TRUE(p.newestFirst);
    EXPECT_FALSE(p.scope);
    EXPECT_EQ(p.strip, (std::set<std::string>{"most", "recent", "recently"}));
  }
  {
    const auto p = plan("anything recent about hiring", std::nullopt, now, kCalendar);
    EXPECT_FALSE(p.newestFirst);
    ASSERT_TRUE(p.scope);
    EXPECT_EQ(p.scope->interval, (DateInterval{now.adding(-60 * kDay), now.adding(kDay)}));
    EXPECT_EQ(p.strip, (std::set<std::string>{"recent", "recently"}));
  }
  {
    const auto p = plan("notes from last week", std::string("what did we say yesterday"), now, kCalendar);
    ASSERT_TRUE(p.scope);
    EXPECT_TRUE(sameInterval(p.scope->interval, days(utc(2024, 5, 14), 1)));
    EXPECT_EQ(p.strip, (std::set<std::string>{"yesterday", "last", "week"}));
  }
}

}  // namespace
}  // namespace tessary::memory
