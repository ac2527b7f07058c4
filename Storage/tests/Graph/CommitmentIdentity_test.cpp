// The commitment key decides when a captured promise is the same as a stored
// one; its day part depends on the calendar's time zone, which is pinned here.
#include "Storage/Graph/CommitmentIdentity.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessary {
namespace {

constexpr const char* kEnglish = "en_US";
const std::string kSep(1, CommitmentIdentity::kPartSeparator);

// 2026-03-05T23:30:00Z and 2026-03-05T12:00:00Z.
const Date kLateEvening = Date::fromUnixSeconds(1772753400);
const Date kNoon = Date::fromUnixSeconds(1772712000);

// Noon UTC of a day as ICU's default Gregorian calendar counts it (Julian
// before 1582, like the calendars the keys are computed in).
Date utcNoonOn(int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
  calendar.clear();
  calendar.set(year, month - 1, day, 12, 0, 0);
  const UDate millis = calendar.getTime(status);
  EXPECT_TRUE(U_SUCCESS(status));
  return Date::fromUnixSeconds(millis / 1000.0);
}

TEST(CommitmentIdentityKey, JoinsTheNormalFormsAndTheDay) {
  const DayCalendar utc = DayCalendar::gregorian("UTC");
  EXPECT_EQ(CommitmentIdentity::key("  Send the Deck ", "Zoë", std::nullopt, kNoon, utc, kEnglish),
            "send the deck" + kSep + "zoe" + kSep + kSep + "2026-03-05");
  EXPECT_EQ(CommitmentIdentity::key("Send the deck", std::nullopt, "Tom", std::nullopt, utc, kEnglish),
            "send the deck" + kSep + kSep + "tom" + kSep + "-");

  const auto keyOf = [&](const char* text, std::optional<std::string> owedBy, std::optional<Date> due) {
    return CommitmentIdentity::key(text, owedBy, std::nullopt, due, utc, kEnglish);
  };
  // Same key: absent and blank parties, case and diacritics, the time within a day.
  EXPECT_EQ(keyOf("Send it", std::nullopt, kNoon), keyOf("Send it", "   ", kNoon));
  EXPECT_EQ(keyOf("SEND IT", "Zoe", kNoon), keyOf("send it", "ZOË", kLateEvening));
  // Different keys: punctuation, another day, no day, and who owes it.
  EXPECT_NE(keyOf("Send the deck", std::nullopt, kNoon), keyOf("Send the deck.", std::nullopt, kNoon));
  EXPECT_NE(keyOf("Send it", std::nullopt, kNoon), keyOf("Send it", std::nullopt, kNoon.adding(86400)));
  EXPECT_NE(keyOf("Send it", std::nullopt, kNoon), keyOf("Send it", std::nullopt, std::nullopt));
  EXPECT_NE(keyOf("Send it", "Ann", std::nullopt),
            CommitmentIdentity::key("Send it", std::nullopt, "Ann", std::nullopt, utc, kEnglish));
}

TEST(CommitmentIdentityKey, OfARecordIgnoresWhetherItIsDone) {
  const DayCalendar utc = DayCalendar::gregorian("UTC");
  const Commitment open{.text = "Book the room", .owedBy = "Ann", .owedTo = "Bo", .due = kNoon};
  Commitment finished = open;
  finished.done = true;
  finished.resolvedAt = kLateEvening;
  EXPECT_EQ(CommitmentIdentity::key(open, utc, kEnglish), CommitmentIdentity::key(finished, utc, kEnglish));
  EXPECT_EQ(CommitmentIdentity::key(open, utc, kEnglish),
            "book the room" + kSep + "ann" + kSep + "bo" + kSep + "2026-03-05");
  // The locale's case rules reach the key too.
  const Commitment turkish{.text = "IŞIK", .owedBy = "ILKAY"};
  EXPECT_EQ(CommitmentIdentity::key(turkish, utc, "tr_TR"), "ısık" + kSep + "ılkay" + kSep + kSep + "-");
}

TEST(CommitmentIdentityDayKey, IsTheDayInTheCalendarsTimeZone) {
  const struct {
    const char* zone;
    Date date;
    const char* expected;
  } cases[] = {
      {"UTC", kLateEvening, "2026-03-05"},
      {"GMT+01:00", kLateEvening, "2026-03-06"},
      {"Europe/Berlin", kLateEvening, "2026-03-06"},
      {"America/Los_Angeles", kLateEvening, "2026-03-05"},
      {"Pacific/Kiritimati", kNoon, "2026-03-06"},  // UTC+14
      {"Pacific/Pago_Pago", kNoon, "2026-03-05"},   // UTC-11
      {"UTC", Date::fromReferenceSeconds(0), "2001-01-01"},
      {"UTC", Date::fromReferenceSeconds(-0.5), "2000-12-31"},
      {"UTC", utcNoonOn(999, 1, 2), "0999-01-02"},
      {"UTC", utcNoonOn(12, 11, 30), "0012-11-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
    EXPECT_EQ(CommitmentIdentity::dayKey(c.date, DayCalendar::gregorian(c.zone)), c.expected);
  }
}

TEST(CommitmentIdentityDayKey, IsADashWhenThereIsNoDay) {
  const DayCalendar utc = DayCalendar::gregorian("UTC");
  EXPECT_EQ(CommitmentIdentity::dayKey(std::nullopt, utc), "-");
  EXPECT_EQ(
      CommitmentIdentity::dayKey(Date::fromReferenceSeconds(std::numeric_limits<double>::infinity()), utc),
      "-");
  EXPECT_EQ(
      CommitmentIdentity::dayKey(Date::fromReferenceSeconds(std::numeric_limits<double>::quiet_NaN()), utc),
      "-");
  EXPECT_EQ(CommitmentIdentity::dayKey(Date::fromReferenceSeconds(1e300), utc), "-");  // beyond the calendar
}

TEST(DayCalendar, FollowsTheCalendarSystemAndRefusesUnknownZones) {
  // The Buddhist calendar counts years from 543 BC.
  EXPECT_EQ(CommitmentIdentity::dayKey(kNoon, DayCalendar("UTC", "th_TH")), "2569-03-05");
  EXPECT_EQ(CommitmentIdentity::dayKey(kNoon, DayCalendar("UTC", "th_TH@calendar=gregorian")), "2026-03-05");
  EXPECT_EQ(DayCalendar::gregorian("Asia/Tokyo").day(kLateEvening), (CalendarDay{2026, 3, 6}));
  EXPECT_THROW(DayCalendar::gregorian("Mars/Olympus_Mons"), std::invalid_argument);
  EXPECT_FALSE(DayCalendar::current().timeZoneID().empty());
}

}  // namespace
}  // namespace tessary
