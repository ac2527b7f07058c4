#include "App/Calendar/Records/CalendarRecords.h"

#include <gtest/gtest.h>

namespace tessary::calendar {
namespace {

TEST(CalendarAuthorization, OnlyAuthorizedReadsAndOnlyNotDeterminedAsks) {
  for (auto value : {CalendarAuthorization::notDetermined, CalendarAuthorization::authorized,
                     CalendarAuthorization::denied, CalendarAuthorization::restricted,
                     CalendarAuthorization::unavailable}) {
    EXPECT_EQ(canRead(value), value == CalendarAuthorization::authorized) << rawValue(value);
    EXPECT_EQ(canRequest(value), value == CalendarAuthorization::notDetermined) << rawValue(value);
  }
}

TEST(CalendarEventKey, StorageKeyTruncatesSecondsTowardZero) {
  const struct {
    double seconds;
    const char* ending;
  } cases[] = {{1700000000.9, "|1700000000"}, {-0.5, "|0"}, {-1.5, "|-1"}, {0, "|0"}};
  for (const auto& c : cases) {
    const CalendarEventKey key{CalendarProviderKind::eventkit, "C1", "E1", Date::fromUnixSeconds(c.seconds)};
    EXPECT_EQ(key.storageKey(), std::string("eventkit|C1|E1") + c.ending) << c.seconds;
  }
}

TEST(CalendarEventKey, ParsesStorageKeys) {
  const auto key = CalendarEventKey::fromStorageKey("eventkit|C1|E1|1700000000");
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, (CalendarEventKey{CalendarProviderKind::eventkit, "C1", "E1", Date::fromUnixSeconds(1700000000)}));
  EXPECT_EQ(key->storageKey(), "eventkit|C1|E1|1700000000");

  const auto emptyCalendar = CalendarEventKey::fromStorageKey("fake||E1|0");
  ASSERT_TRUE(emptyCalendar);
  EXPECT_EQ(emptyCalendar->provider, CalendarProviderKind::fake);
  EXPECT_EQ(emptyCalendar->calendarID, "");

  const auto fractional = CalendarEventKey::fromStorageKey("eventkit|C1|E1|1.5");
  ASSERT_TRUE(fractional);
  EXPECT_EQ(fractional->occurrenceStart, Date::fromUnixSeconds(1.5));
  EXPECT_EQ(fractional->storageKey(), "eventkit|C1|E1|1");
  EXPECT_NE(*CalendarEventKey::fromStorageKey(fractional->storageKey()), *fractional);

  EXPECT_TRUE(CalendarEventKey::fromStorageKey("fake|C|E|-12.5e2"));
}

TEST(CalendarEventKey, RefusesTextsThatAreNotKeys) {
  for (const char* text : {"EventKit|C1|E1|1", "eventkit|C1|E1", "eventkit|C1|E1|1|2", "eventkit|C1|E1| 1",
                           "eventkit|C1|E1|\n1", "eventkit|C1|E1|1x", "eventkit|C1|E1|", "eventkit|C1|E1|inf",
                           "eventkit|C1|E1|nan", "eventkit|C1|E1|0x10", "", "ics|C|E|1"})
    EXPECT_FALSE(CalendarEventKey::fromStorageKey(text)) << text;
}

TEST(CalendarEventKey, EscapedIdsKeepKeysParseableAndPrefixesApart) {
  const std::string calendar = escapedKeyComponent("work|home");
  const std::string event = escapedKeyComponent("uid|1%2");
  EXPECT_EQ(calendar, "work%7Chome");
  EXPECT_EQ(event, "uid%7C1%252");
  const CalendarEventKey key{CalendarProviderKind::eventkit, calendar, event, Date::fromUnixSeconds(60)};
  EXPECT_EQ(CalendarEventKey::fromStorageKey(key.storageKey()), key);
  // "work|" must not be a prefix of this calendar's keys.
  EXPECT_FALSE(key.storageKey().starts_with("eventkit|work|"));
}

TEST(ProviderEvent, EqualityCoversEveryFieldAndIdIsTheStorageKey) {
  ProviderEvent a;
  a.key = CalendarEventKey{CalendarProviderKind::fake, "C", "E", Date::fromUnixSeconds(100)};
  a.title = "Standup";
  a.start = Date::fromUnixSeconds(100);
  a.end = Date::fromUnixSeconds(1900);
  ProviderEvent b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ProviderEvent>{}(a), std::hash<ProviderEvent>{}(b));
  b.title = "Retro";
  EXPECT_NE(a, b);
  b = a;
  b.attendees = {"Ana"};
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), "fake|C|E|100");
  EXPECT_DOUBLE_EQ(a.duration(), 1800);
}

TEST(CalendarAccountKind, LabelsAndRawValues) {
  using K = CalendarAccount::Kind;
  EXPECT_EQ(label(K::local), "On This Computer");
  EXPECT_EQ(label(K::google), "Google");
  EXPECT_EQ(label(K::calDAV), "CalDAV");
  EXPECT_EQ(rawValue(K::iCloud), "iCloud");
  EXPECT_EQ(rawValue(K::calDAV), "calDAV");
}

TEST(CalendarProviderError, EqualWhenCaseAndPayloadMatch) {
  EXPECT_EQ(CalendarProviderError::readFailed("x"), CalendarProviderError::readFailed("x"));
  EXPECT_NE(CalendarProviderError::readFailed("x"), CalendarProviderError::readFailed("y"));
  EXPECT_EQ(CalendarProviderError::notAuthorized(CalendarAuthorization::denied),
            CalendarProviderError::notAuthorized(CalendarAuthorization::denied));
  EXPECT_NE(CalendarProviderError::notAuthorized(CalendarAuthorization::denied),
            CalendarProviderError::notAuthorized(CalendarAuthorization::restricted));
}

}  // namespace
}  // namespace tessary::calendar

namespace tessary::calendar {
namespace {

TEST(EventNotesKey, AppCreatedThenSlotThenProviderKey) {
  const CalendarEventKey key{CalendarProviderKind::eventkit, "C", "E", Date::fromUnixSeconds(5)};
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  EXPECT_EQ(eventNotesKey(std::string("tessary"), id, key, "event:MAR:4:09:30:x"),
            "user:0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(eventNotesKey(std::nullopt, id, std::nullopt, "event:MAR:4:09:30:x"), "slot:event:MAR:4:09:30:x");
  EXPECT_EQ(eventNotesKey(std::string("other"), id, key, "event:MAR:4:09:30:x"), "ek:eventkit|C|E|5");
}

}  // namespace
}  // namespace tessary::calendar
