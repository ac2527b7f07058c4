#include <gtest/gtest.h>

#include "App/AppModel/Model/EventTexts.h"

namespace tessary::app {
namespace {

TEST(EventTexts, DurationText) {
  const Date start = Date::fromReferenceSeconds(1000);
  const std::pair<double, const char*> cases[] = {
      {30, "1 min"},          {0, "1 min"},       {-600, "1 min"},        {59 * 60 + 59, "59 min"},
      {60 * 60, "1 hr"},      {61 * 60, "1 hr 1 min"}, {150 * 60, "2 hr 30 min"}, {24 * 3600, "24 hr"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(eventDurationText(start, start.adding(seconds), false), text);
  EXPECT_EQ(eventDurationText(start, start.adding(3 * 86400), true), "All day");
}

TEST(EventTexts, ReadProblems) {
  using K = CalendarReadFailure::Kind;
  EXPECT_EQ(calendarReadProblem({K::readFailed, {}, ""}), "Your calendar couldn’t be read: ");
  EXPECT_EQ(calendarReadProblem({K::notAuthorized, calendar::CalendarAuthorization::restricted, ""}),
            "Calendar access is restricted on this computer, so your events couldn’t be read.");
  for (auto state : {calendar::CalendarAuthorization::denied, calendar::CalendarAuthorization::notDetermined,
                     calendar::CalendarAuthorization::authorized, calendar::CalendarAuthorization::unavailable})
    EXPECT_EQ(calendarReadProblem({K::notAuthorized, state, ""}), "Tessary doesn’t have permission to read your calendar.");
  EXPECT_EQ(calendarReadProblem({}), "Your calendar couldn’t be read.");
}

TEST(EventTexts, LegacyKeys) {
  Vault::Event event{.title = "Team Sync", .month = "MAR", .day = "3", .time = "9:00 AM"};
  event.providerKey = calendar::CalendarEventKey{calendar::CalendarProviderKind::fake, "cal", "e1", Date{}};
  const std::string storageKey = event.providerKey->storageKey();
  EXPECT_EQ(legacyEventKey(event, {}), "event:MAR:3:9:00 AM:team sync");

  event.title = event.localAlias.emplace("  Renamed ");
  EXPECT_EQ(legacyEventKey(event, {{storageKey, "Team Sync"}}), "event:MAR:3:9:00 AM:team sync");
  EXPECT_EQ(legacyEventKey(event, {}), "event:MAR:3:9:00 AM:renamed");
  event.localAlias = "Other";
  EXPECT_EQ(legacyEventKey(event, {{storageKey, "Team Sync"}}), "event:MAR:3:9:00 AM:renamed");
}

}  // namespace
}  // namespace tessary::app
