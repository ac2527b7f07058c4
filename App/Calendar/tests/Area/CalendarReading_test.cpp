#include "App/Calendar/Area/CalendarReading.h"

#include <gtest/gtest.h>

namespace tessary::calendar {
namespace {

using K = CalendarState::Kind;

ProviderEvent event(std::string title, CalendarEventStatus status = CalendarEventStatus::confirmed,
                    CalendarParticipation participation = CalendarParticipation::accepted) {
  ProviderEvent e;
  e.key = CalendarEventKey{CalendarProviderKind::fake, "C", title, Date::fromUnixSeconds(100)};
  e.title = std::move(title);
  e.start = Date::fromUnixSeconds(100);
  e.end = Date::fromUnixSeconds(1900.7);
  e.status = status;
  e.participation = participation;
  return e;
}

TEST(CalendarReading, SignaturesAndSourceKeys) {
  auto e = event("Sync");
  e.attendees = {"Zed", "Ana"};
  EXPECT_EQ(eventSignature(e), "fake|C|Sync|100~Sync~1900~false~confirmed~accepted~Ana,Zed");
  auto cancelled = event("Gone", CalendarEventStatus::cancelled);
  EXPECT_EQ(eventsSourceKey({e, cancelled}), eventSignature(e) + "|" + eventSignature(cancelled));
  EXPECT_EQ(eventsSourceKey({}), "");
  EXPECT_EQ(authorizationSourceKey(CalendarAuthorization::denied), "auth:denied");
  const auto kept = eventsToShow({e, cancelled, event("No", CalendarEventStatus::confirmed,
                                                      CalendarParticipation::declined)});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].title, "Sync");
}

TEST(CalendarReading, CalendarsToReadAndNewlyDiscovered) {
  CalendarSettings settings;
  const std::vector<AccountCalendars> accounts = {
      {CalendarAccount{"a", "A", CalendarAccount::Kind::local}, {CalendarInfo{"C1", "a", "One"}, CalendarInfo{"C2", "a", "Two"}}}};
  EXPECT_FALSE(calendarIDsToRead(settings, CalendarProviderKind::eventkit));
  EXPECT_TRUE(newlyDiscoveredCalendars(settings, accounts, CalendarProviderKind::eventkit).empty());
  settings.selection = CalendarSelection{{"eventkit|C1", "fake|C2", "C3"}, {"eventkit|C1"}};
  EXPECT_EQ(calendarIDsToRead(settings, CalendarProviderKind::eventkit), (std::set<std::string>{"C1"}));
  const auto fresh = newlyDiscoveredCalendars(settings, accounts, CalendarProviderKind::eventkit);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].id, "C2");
  EXPECT_EQ(listedSelectionKeys(accounts, CalendarProviderKind::fake), (std::vector<std::string>{"fake|C1", "fake|C2"}));
  const UserCalendar utc("UTC", "en_US");
  const auto [from, to] = readWindow(Date::fromUnixSeconds(1000), utc);
  EXPECT_EQ(to.secondsSince(from), 14 * 86400);
}

TEST(CalendarReading, StateTable) {
  CalendarSettings none;
  CalendarSettings emptySelection;
  emptySelection.selection = CalendarSelection{};
  const struct {
    CalendarStateInputs in;
    CalendarState expected;
  } cases[] = {
      {{CalendarAuthorization::notDetermined, true, "x"}, {K::notConnected, {}}},
      {{CalendarAuthorization::denied}, {K::denied, {}}},
      {{CalendarAuthorization::restricted}, {K::restricted, {}}},
      {{CalendarAuthorization::unavailable}, {K::unavailable, {}}},
      {{CalendarAuthorization::authorized, true},
       {K::settingsUnreadable, "Your calendar settings couldn’t be read, so no calendars are being read."}},
      {{CalendarAuthorization::authorized, true, "longer"}, {K::settingsUnreadable, "longer"}},
      {{CalendarAuthorization::authorized, false, "bad", true}, {K::stale, "bad"}},
      {{CalendarAuthorization::authorized, false, "bad", false}, {K::failed, "bad"}},
      {{CalendarAuthorization::authorized, false, std::nullopt, false, emptySelection, true, true},
       {K::noCalendarsSelected, {}}},
      {{CalendarAuthorization::authorized, false, std::nullopt, false, emptySelection, false, false}, {K::empty, {}}},
      {{CalendarAuthorization::authorized, false, std::nullopt, false, none, true, true}, {K::ready, {}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(calendarState(cases[i].in), cases[i].expected) << i;
}

TEST(CalendarRoutes, ResolveByNotesKey) {
  Vault::Event mine;
  mine.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  mine.flag = "tessary";
  Vault::Event provider;
  provider.title = " Standup ";
  provider.month = "DEC";
  provider.day = "14";
  provider.time = "9:00 AM";
  provider.providerKey = CalendarEventKey{CalendarProviderKind::eventkit, "C", "E", Date::fromUnixSeconds(5)};
  Vault::Event slot = provider;
  slot.providerKey.reset();
  slot.id = "slot-row";
  const std::vector<Vault::Event> events = {mine, provider, slot};
  using R = InboundCalendarRoute::Kind;
  EXPECT_EQ(inboundRoutes(events, "user:0F8FAD5B-D9CB-469F-A165-70867728950E", RouteIntent::open),
            (std::vector<InboundCalendarRoute>{{R::select, mine.id}}));
  EXPECT_EQ(inboundRoutes(events, "user:0f8fad5b-d9cb-469f-a165-70867728950e", RouteIntent::open),
            (std::vector<InboundCalendarRoute>{{R::unresolved, {}}}));
  EXPECT_EQ(inboundRoutes(events, "ek:eventkit|C|E|5", RouteIntent::startScribe),
            (std::vector<InboundCalendarRoute>{{R::select, provider.id}, {R::startScribe, provider.id}}));
  EXPECT_EQ(inboundRoutes(events, "ek:eventkit|C|E|6", RouteIntent::startScribe),
            (std::vector<InboundCalendarRoute>{{R::startScribeUnresolved, {}}}));
  EXPECT_EQ(resolveEventRoute(events, "slot:event:DEC:14:9:00 AM:standup")->id, "slot-row");
  EXPECT_FALSE(resolveEventRoute(events, "eventkit|C|E|5"));
}

}  // namespace
}  // namespace tessary::calendar
