#include "Modes/DueDate/DueDateParser.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace tessary {

void PrintTo(const Date& date, std::ostream* out) {
  *out << "unix " << std::fixed << date.unixSeconds();
}

namespace {

// A Gregorian calendar in a fixed zone; the reference moment is Wednesday
// 11 March 2026, 10:00 local time.
class DueDateParsing : public testing::Test {
 protected:
  explicit DueDateParsing(const char* zone = "America/New_York", UCalendarDaysOfWeek firstDay = UCAL_SUNDAY) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_ = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), status);
    EXPECT_TRUE(U_SUCCESS(status));
    calendar_->setFirstDayOfWeek(firstDay);
    reference_ = local(2026, 3, 11, 10, 0);
  }

  // A local wall time in the calendar's zone.
  Date local(int year, int month, int day, int hour = 0, int minute = 0) const {
    std::unique_ptr<icu::Calendar> c(calendar_->clone());
    c->clear();
    c->set(year, month - 1, day, hour, minute, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate moment = c->getTime(status);
    EXPECT_TRUE(U_SUCCESS(status));
    return Date::fromUnixSeconds(moment / 1000.0);
  }

  std::optional<Date> parse(std::optional<std::string_view> text) const {
    return DueDateParser::parse(text, reference_, *calendar_);
  }
  std::optional<Date> parse(std::optional<std::string_view> text, Date reference) const {
    return DueDateParser::parse(text, reference, *calendar_);
  }

  std::unique_ptr<icu::Calendar> calendar_;
  Date reference_;
};

struct Expected {
  const char* input;
  int month;  // 0: nothing
  int day;
  int hour = 0;
  int minute = 0;
  int year = 2026;
};

TEST_F(DueDateParsing, GoldenTable) {
  const Expected cases[] = {
      {"", 0, 0},
      {"   ", 0, 0},
      {"TBD", 0, 0},
      {"N/A", 0, 0},
      {"-", 0, 0},
      {"\u2014", 0, 0},
      {"none", 0, 0},
      {"tomorrow", 3, 12},
      {"tomorrow 3pm", 3, 12, 15},
      {"tomorrow at 3 p.m.", 3, 12, 15},
      {"day after tomorrow", 3, 13},
      {"today", 3, 11},
      {"tonight", 3, 11},
      {"EOD", 3, 11},
      {"end of day", 3, 11},
      {"tonight 8pm", 3, 11, 20},
      {"friday", 3, 13},
      {"Fri.", 3, 13},
      {"wednesday", 3, 18},
      {"next friday 9am", 3, 20, 9},
      {"next sunday", 3, 15},
      {"next wednesday", 3, 18},
      {"noon friday", 3, 13, 12},
      {"friday 13:30", 3, 13, 13, 30},
      {"friday 25:00", 3, 13},
      {"friday 13pm", 3, 13},
      {"friday 12am", 3, 13},
      {"tomorrow or friday", 3, 13},
      {"end of week", 3, 13},
      {"eow", 3, 13},
      {"in 3 days", 3, 14},
      {"3d", 3, 14},
      {"2 weeks", 3, 25},
      {"a couple of weeks", 3, 25},
      {"a month", 4, 11},
      {"next month", 4, 11},
      {"next week", 3, 18},
      {"end of month", 3, 31},
      {"eom", 3, 31},
      {"march 20 5pm", 3, 20, 17},
      {"jan 5", 1, 5, 0, 0, 2027},
      {"jan 5 2026", 1, 5, 0, 0, 2026},
      {"mar 11", 3, 11},
      // Written dates the detector reads.
      {"3/20", 3, 20},
      {"2026-04-02 14:15", 4, 2, 14, 15},
      {"12/25/26", 12, 25},
      {"5th of January 2027", 1, 5, 0, 0, 2027},
      {"Feb 30", 0, 0},
      {"may", 0, 0},
      {"I may finish friday", 3, 13},
      // Left for the detector at the end.
      {"yesterday", 3, 10},
      {"5pm", 3, 11, 17},
      {"in 2 hours", 3, 11, 12},
      {"20.03.2026", 3, 20},
      {"someday", 0, 0},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Date> result = parse(c.input);
    if (c.month == 0) {
      EXPECT_EQ(result, std::nullopt);
      continue;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, local(c.year, c.month, c.day, c.hour, c.minute));
  }
  EXPECT_EQ(parse(std::nullopt), std::nullopt);
}

TEST_F(DueDateParsing, AgoLooksBack) {
  EXPECT_EQ(parse("3 days ago"), local(2026, 3, 8));
  EXPECT_EQ(parse("two weeks ago"), local(2026, 2, 25));
  EXPECT_EQ(parse("a month ago"), local(2026, 2, 11));
  // "ago" must follow the duration and be a word of its own.
  EXPECT_EQ(parse("ago: in 3 days"), local(2026, 3, 14));
  EXPECT_EQ(parse("3 days agony"), local(2026, 3, 14));
}

TEST_F(DueDateParsing, PhrasesMatchWholeWordsOnly) {
  EXPECT_EQ(parse("meow"), std::nullopt);
  EXPECT_EQ(parse("geode"), std::nullopt);
  EXPECT_EQ(parse("teom"), std::nullopt);
  EXPECT_EQ(parse("eow!"), local(2026, 3, 13));
  EXPECT_EQ(parse("by EOD."), local(2026, 3, 11));
  EXPECT_EQ(parse("by end of month"), local(2026, 3, 31));
  EXPECT_EQ(parse("next weekly"), std::nullopt);
}

TEST_F(DueDateParsing, OnAFridayEndOfWeekIsAWeekLater) {
  EXPECT_EQ(parse("end of week", local(2026, 3, 13, 9)), local(2026, 3, 20));
  EXPECT_EQ(parse("friday", local(2026, 3, 13, 9)), local(2026, 3, 20));
}

TEST_F(DueDateParsing, RuleOrderDecides) {
  EXPECT_EQ(parse("day after tomorrow 9am"), local(2026, 3, 13, 9));  // never the "tomorrow" rule
  EXPECT_EQ(parse("in 2 weeks, next week at the latest"), local(2026, 3, 25));
  EXPECT_EQ(parse("tomorrow, eom at worst"), local(2026, 3, 12));
}

TEST_F(DueDateParsing, HugeCountsGiveNothing) {
  EXPECT_EQ(parse("99999999999999999999999 days"), std::nullopt);
  EXPECT_EQ(parse("999999999 weeks"), std::nullopt);
}

TEST_F(DueDateParsing, DayArithmeticFollowsDaylightSaving) {
  // New York springs forward on Sunday 8 March 2026: three days after 6 March is not 72 hours later.
  const Date friday = local(2026, 3, 6, 10);
  const std::optional<Date> due = parse("in 3 days", friday);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(*due, local(2026, 3, 9));
  EXPECT_EQ(due->secondsSince(local(2026, 3, 6)), 71 * 3600.0);
}

class DueDateInSaoPaulo : public DueDateParsing {
 protected:
  DueDateInSaoPaulo() : DueDateParsing("America/Sao_Paulo") {}
};

TEST_F(DueDateInSaoPaulo, ADayWithoutMidnightStartsAtItsFirstHour) {
  // Clocks jumped from 00:00 to 01:00 on 4 November 2018.
  const std::optional<Date> due = parse("tomorrow", local(2018, 11, 3, 10));
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(*due, local(2018, 11, 4, 1));
}

class DueDateMondayWeeks : public DueDateParsing {
 protected:
  DueDateMondayWeeks() : DueDateParsing("Europe/Berlin", UCAL_MONDAY) {}
};

TEST_F(DueDateMondayWeeks, NextFollowsTheCalendarsFirstWeekday) {
  // With weeks from Monday, the week after this one runs 16 to 22 March.
  EXPECT_EQ(parse("next sunday"), local(2026, 3, 22));
  EXPECT_EQ(parse("next monday"), local(2026, 3, 16));
  EXPECT_EQ(parse("sunday"), local(2026, 3, 15));
}

}  // namespace
}  // namespace tessary
