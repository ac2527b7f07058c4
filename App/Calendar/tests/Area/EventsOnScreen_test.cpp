#include "App/Calendar/Area/EventsOnScreen.h"

#include <gtest/gtest.h>

namespace tessary::calendar {
namespace {

// 2026-12-14T00:00:00Z, a Monday; the zone is pinned to UTC.
constexpr double kMonday = 1797206400;
constexpr double kHour = 3600;
const UserCalendar kUTC("UTC", "en_US");

Node commitment(std::string id, std::string text, std::optional<std::string> by, std::optional<std::string> to,
                bool done = false) {
  return Node{NodeID(std::move(id)), text,
              NodePayload(Commitment{text, std::move(by), std::move(to), std::nullopt, done, std::nullopt}),
              Confidence::certain, NodeStatus::confirmed, Date{}, Date{}};
}

ProviderEvent event(std::string title, double start, double minutes, std::string calendar = "C1") {
  ProviderEvent e;
  e.key = CalendarEventKey{CalendarProviderKind::fake, calendar, title, Date::fromUnixSeconds(start)};
  e.calendarID = calendar;
  e.title = std::move(title);
  e.start = Date::fromUnixSeconds(start);
  e.end = Date::fromUnixSeconds(start + minutes * 60);
  return e;
}

TEST(EventsOnScreen, LabelsCalendarAndAccount) {
  ShownEventInputs inputs;
  inputs.accounts = {AccountCalendars{CalendarAccount{"a", "My laptop", CalendarAccount::Kind::local},
                                      {CalendarInfo{"C1", "a", "Home", std::string("3A87AD"), false}}}};
  auto timed = event("Standup", kMonday + 9.5 * kHour, 90);
  timed.key.occurrenceStart = timed.start;
  const auto shown = shownEvent(timed, inputs, kUTC);
  EXPECT_EQ(shown.month, "DEC");
  EXPECT_EQ(shown.day, "14");
  EXPECT_EQ(shown.duration, "1 hr 30 min");
  EXPECT_EQ(shown.calendarTitle, "Home");
  EXPECT_EQ(shown.accountLabel, "On This Computer");
  EXPECT_EQ(shown.calendarColorHex, "3A87AD");
  EXPECT_EQ(shown.providerKey, timed.key);
  EXPECT_NE(shown.id, shownEvent(timed, inputs, kUTC).id);

  auto allDay = event("Offsite", kMonday, 24 * 60, "elsewhere");
  allDay.isAllDay = true;
  const auto day = shownEvent(allDay, inputs, kUTC);
  EXPECT_EQ(day.time, "All day");
  EXPECT_EQ(day.duration, "All day");
  EXPECT_FALSE(day.calendarTitle);
  EXPECT_FALSE(day.accountLabel);
  EXPECT_FALSE(day.calendarColorHex);
}

TEST(EventsOnScreen, MemoryItemsFromOpenCommitmentsOfAttendees) {
  const std::set<std::string> me = {"me", "sam"};
  const std::vector<std::string> attendees = {"Ana Ruiz", "Bo"};
  SourceTable sources{{"n1", MeetingSource{"Weekly", "doc1", "seg1", "meeting"}}};
  std::vector<Node> nodes = {commitment("n1", "Send deck", "Ana", "me"),
                             commitment("n2", "Review", "Sam", "Bo"),
                             commitment("n3", "Done thing", "Ana", std::nullopt, true),
                             commitment("n4", "Only me", "Sam", std::nullopt),
                             commitment("n5", "Stranger", "Zed", "Yan")};
  const auto items = eventMemory(attendees, nodes, sources, me);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Send deck");
  EXPECT_EQ(items[0].source, "Weekly");
  EXPECT_EQ(items[0].docID, "doc1");
  EXPECT_EQ(items[1].text, "Review");
  EXPECT_EQ(items[1].source, "Added by you");
  EXPECT_FALSE(items[1].docID);
  EXPECT_TRUE(eventMemory({}, nodes, sources, me).empty());

  std::vector<Node> six;
  for (int i = 0; i < 6; ++i) six.push_back(commitment("m" + std::to_string(i), "c" + std::to_string(i), "Bo", ""));
  const auto five = eventMemory(attendees, six, {}, me);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[0].text, "c0");
}

TEST(EventsOnScreen, SourceTableTakesTheFirstResolvableCitation) {
  indexdb::PeopleRead read;
  read.provenance = {Provenance{"p1", "n1", Provenance::RefKind::node, SegmentID("s-missing")},
                     Provenance{"p2", "n1", Provenance::RefKind::node, SegmentID("s1")},
                     Provenance{"p3", "n1", Provenance::RefKind::node, SegmentID("s2")}};
  read.segmentDocument = {{"s1", "d1"}, {"s2", "d2"}};
  read.documents = {{"d1", {DocumentID("d1"), "First", "meeting", Date{}}},
                    {"d2", {DocumentID("d2"), "Second", "import", Date{}}}};
  const auto table = sourceTable(read);
  ASSERT_TRUE(table.contains("n1"));
  EXPECT_EQ(table.at("n1").title, "First");
  EXPECT_EQ(table.at("n1").segmentID, "s1");
}

TEST(EventsOnScreen, GroupsByDayWithHeadings) {
  const Date now = Date::fromUnixSeconds(kMonday + 8 * kHour);
  std::vector<Vault::Event> events(6);
  events[0].title = "later today";
  events[0].start = Date::fromUnixSeconds(kMonday + 15 * kHour);
  events[1].title = "b";
  events[1].start = Date::fromUnixSeconds(kMonday + 10 * kHour);
  events[2].title = "B";
  events[2].start = Date::fromUnixSeconds(kMonday + 10 * kHour);
  events[3].title = "tomorrow";
  events[3].start = Date::fromUnixSeconds(kMonday + 30 * kHour);
  events[4].title = "next year";
  events[4].start = Date::fromUnixSeconds(kMonday + 20 * 24 * kHour);
  events[5].title = "undated";
  const auto days = upcomingByDay(events, now, kUTC);
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[0].title, "Today");
  EXPECT_EQ(days[0].id, "2026-12-14T00:00:00Z");
  ASSERT_EQ(days[0].events.size(), 3u);
  EXPECT_EQ(days[0].events[0].title, "B");
  EXPECT_EQ(days[0].events[1].title, "b");
  EXPECT_EQ(days[1].title, "Tomorrow");
  EXPECT_EQ(days[2].title, "Sunday, Jan 3, 2027");
  EXPECT_EQ(days[3].id, "undated");
  EXPECT_EQ(days[3].title, "No date");
  EXPECT_FALSE(days[3].date);
  EXPECT_EQ(dayTitle(Date::fromUnixSeconds(kMonday + 3 * 24 * kHour), now, kUTC), "Thursday, Dec 17");
  EXPECT_EQ(dayTitle(Date::fromUnixSeconds(kMonday - 400 * 24 * kHour), now, kUTC), "Sunday, Nov 9, 2025");
  events.pop_back();
  EXPECT_NE(upcomingByDay(events, now, kUTC).back().id, "undated");
}

}  // namespace
}  // namespace tessary::calendar
