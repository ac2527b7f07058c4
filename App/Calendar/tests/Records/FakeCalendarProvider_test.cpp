#include "App/Calendar/Records/FakeCalendarProvider.h"

#include <gtest/gtest.h>

namespace tessary::calendar {
namespace {

Date at(double unixSeconds) { return Date::fromUnixSeconds(unixSeconds); }

ProviderEvent addEvent(FakeCalendarProvider& fake, std::string title, double start, int minutes,
                       std::string calendar = "C1") {
  FakeCalendarProvider::NewEvent spec;
  spec.title = std::move(title);
  spec.calendarID = std::move(calendar);
  spec.start = at(start);
  spec.minutes = minutes;
  spec.accountID = "A";
  return fake.addEvent(spec);
}

std::vector<std::string> titles(const std::vector<ProviderEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.title);
  return out;
}

TEST(FakeCalendarProvider, RequestAccessGrantsOnlyFromNotDetermined) {
  FakeCalendarProvider asked(CalendarAuthorization::notDetermined);
  EXPECT_EQ(asked.requestAccess(), CalendarAuthorization::authorized);
  EXPECT_EQ(asked.requestCount(), 1);

  FakeCalendarProvider refused(CalendarAuthorization::notDetermined);
  refused.setGrantOnRequest(CalendarAuthorization::denied);
  EXPECT_EQ(refused.requestAccess(), CalendarAuthorization::denied);
  refused.setGrantOnRequest(CalendarAuthorization::authorized);
  EXPECT_EQ(refused.requestAccess(), CalendarAuthorization::denied);
  EXPECT_EQ(refused.requestCount(), 2);
}

TEST(FakeCalendarProvider, ReadsFailWithAuthorizationFirstThenReadErrorAndStillCount) {
  FakeCalendarProvider fake(CalendarAuthorization::restricted);
  fake.setReadError(CalendarProviderError::readFailed("disk"));
  EXPECT_EQ(fake.requestAccess(), CalendarAuthorization::restricted);
  try {
    fake.events(at(0), at(10), std::nullopt);
    FAIL();
  } catch (const CalendarProviderError& error) {
    EXPECT_EQ(error, CalendarProviderError::notAuthorized(CalendarAuthorization::restricted));
  }
  EXPECT_EQ(fake.readCount(), 1);

  fake.setAuthorization(CalendarAuthorization::authorized);
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0) fake.accounts();
      else fake.events(at(0), at(10), std::nullopt);
      FAIL();
    } catch (const CalendarProviderError& error) {
      EXPECT_EQ(error, CalendarProviderError::readFailed("disk"));
    }
  }
  EXPECT_EQ(fake.readCount(), 2);
  fake.setReadError(std::nullopt);
  EXPECT_NO_THROW(fake.accounts());
  EXPECT_NO_THROW(fake.events(at(0), at(10), std::nullopt));
}

TEST(FakeCalendarProvider, EventsOverlapStrictlyAndSortByStartThenTitle) {
  FakeCalendarProvider fake;
  addEvent(fake, "ends at from", 0, 10);           // 0..600
  addEvent(fake, "starts at to", 3600, 10);        // 3600..
  addEvent(fake, "spans from", 300, 20);           // 300..1500
  addEvent(fake, "b", 1200, 10);
  addEvent(fake, "a", 1200, 10);
  addEvent(fake, "zero inside", 2000, 0);
  addEvent(fake, "zero at from", 600, 0);
  addEvent(fake, "other calendar", 1200, 10, "C2");
  EXPECT_EQ(titles(fake.events(at(600), at(3600), std::set<std::string>{"C1"})),
            (std::vector<std::string>{"spans from", "a", "b", "zero inside"}));
  EXPECT_EQ(fake.events(at(600), at(3600), std::nullopt).size(), 5u);
  EXPECT_TRUE(fake.events(at(600), at(3600), std::set<std::string>{}).empty());
  EXPECT_EQ(fake.readCount(), 3);
}

TEST(FakeCalendarProvider, AddEventBuildsTheOccurrence) {
  FakeCalendarProvider fake;
  const auto event = addEvent(fake, "Sync", 1700000000.7, 45);
  EXPECT_EQ(event.key.eventID, "evt-Sync-1700000000");
  EXPECT_EQ(event.key.provider, CalendarProviderKind::fake);
  EXPECT_EQ(event.end, at(1700000000.7 + 45 * 60));
  EXPECT_FALSE(event.timeZone);
  const auto barred = addEvent(fake, "a|b", 60, 5);
  EXPECT_TRUE(CalendarEventKey::fromStorageKey(barred.id()));
  EXPECT_EQ(fake.allEvents().size(), 2u);
}

TEST(FakeCalendarProvider, AccountsComeBackInInsertionOrderAndRepeatsStay) {
  FakeCalendarProvider fake;
  fake.addAccount("z", "Zed", CalendarAccount::Kind::google, {{"c2", "Two"}, {"c1", "One"}});
  fake.addAccount("a", "Ay", CalendarAccount::Kind::local, {});
  fake.addAccount("z", "Zed", CalendarAccount::Kind::google, {});
  const auto accounts = fake.accounts();
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0].calendars[0].id, "c2");
  EXPECT_EQ(accounts[0].calendars[0].accountID, "z");
  EXPECT_EQ(accounts[1].account.id, "a");
}

TEST(FakeCalendarProvider, BeforeReadCanChangeWhatTheReadFinds) {
  FakeCalendarProvider fake;
  fake.setBeforeRead([&] { fake.setAuthorization(CalendarAuthorization::denied); });
  EXPECT_THROW(fake.events(at(0), at(1), std::nullopt), CalendarProviderError);
  int changes = 0;
  fake.setOnChange([&] { ++changes; });
  addEvent(fake, "quiet", 0, 1);
  EXPECT_EQ(changes, 0);
  fake.signalChange();
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace tessary::calendar
