// The calendar's events as the screens show them: each provider event with
// its labels, calendar, account and up to five open commitments of its
// attendees, and the events grouped into days with their headings.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "App/Calendar/Records/CalendarProvider.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/IndexDatabase/GraphResults.h"

namespace tessary::calendar {

// Where a commitment was said: the meeting's title, document and segment.
struct MeetingSource {
  std::string title;
  std::string docID;
  std::string segmentID;
  std::string docKind;
};
// Node id -> the first of its citations whose segment and document are known.
using SourceTable = std::map<std::string, MeetingSource>;
SourceTable sourceTable(const indexdb::PeopleRead& read);

// An open commitment one of whose parties (not the user) is an attendee.
std::optional<Vault::MemoryItem> memoryItem(const Node& node, const std::vector<std::string>& attendees,
                                            const SourceTable& sources, const std::set<std::string>& userAliases);
// The first five such items over `commitments` (confirmed, newest first).
std::vector<Vault::MemoryItem> eventMemory(const std::vector<std::string>& attendees,
                                           const std::vector<Node>& commitments, const SourceTable& sources,
                                           const std::set<std::string>& userAliases);

struct ShownEventInputs {
  std::vector<AccountCalendars> accounts;
  std::vector<Node> commitments;  // confirmed, newest first
  SourceTable sources;
  std::set<std::string> userAliases;
};
// One provider event as the screens show it, with a fresh id.
Vault::Event shownEvent(const ProviderEvent& event, const ShownEventInputs& inputs, const UserCalendar& calendar);
std::vector<Vault::Event> shownEvents(const std::vector<ProviderEvent>& events, const ShownEventInputs& inputs,
                                      const UserCalendar& calendar);

struct EventDay {
  std::string id;     // the day's start in ISO 8601 (UTC), or "undated"
  std::string title;  // "Today", "Tomorrow", the weekday and date, or "No date"
  std::optional<Date> date;
  std::vector<Vault::Event> events;
};

std::string dayTitle(Date day, Date now, const UserCalendar& calendar);
// Days with events in ascending order, each day's events by start then
// title; the undated events last under "No date".
std::vector<EventDay> upcomingByDay(const std::vector<Vault::Event>& events, Date now, const UserCalendar& calendar);

}  // namespace tessary::calendar
