// The rules of a calendar read that need no waiting: which calendars and
// window to read, what a read contributes to the daily review (its source
// key), which calendars are newly discovered, which events are kept and the
// calendar's situation as the screens show it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/CalendarSettings.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "App/Calendar/Records/CalendarProvider.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::calendar {

// "<storage key>~<title>~<end seconds>~<all-day>~<status>~<participation>~<attendees sorted, joined by ,>".
std::string eventSignature(const ProviderEvent& event);
// The signatures of every event read, in the provider's order, joined by "|".
std::string eventsSourceKey(const std::vector<ProviderEvent>& events);
std::string authorizationSourceKey(CalendarAuthorization authorization);

// The bare ids of this provider's enabled calendars; none (read every
// calendar) when the user never chose.
std::optional<std::set<std::string>> calendarIDsToRead(const CalendarSettings& settings, CalendarProviderKind kind);
// From `start` to 14 calendar days later (`start` itself when that date cannot be formed).
std::pair<Date, Date> readWindow(Date start, const UserCalendar& calendar);
// Without cancelled events and declined invitations, in order.
std::vector<ProviderEvent> eventsToShow(const std::vector<ProviderEvent>& events);
// Confirmed commitments, newest first.
std::vector<Node> confirmedCommitments(const std::vector<Node>& nodes);
// Calendars whose keys the stored selection does not know yet (none when
// the user never chose), in listing order.
std::vector<CalendarInfo> newlyDiscoveredCalendars(const CalendarSettings& settings,
                                                   const std::vector<AccountCalendars>& accounts,
                                                   CalendarProviderKind kind);
// The selection keys of every listed calendar.
std::vector<std::string> listedSelectionKeys(const std::vector<AccountCalendars>& accounts, CalendarProviderKind kind);

struct CalendarState {
  enum class Kind {
    notConnected, denied, restricted, unavailable, settingsUnreadable, failed, stale, noCalendarsSelected, empty, ready
  };
  Kind kind = Kind::notConnected;
  std::string message;  // settingsUnreadable, failed, stale
  friend bool operator==(const CalendarState&, const CalendarState&) = default;
};

struct CalendarStateInputs {
  CalendarAuthorization authorization = CalendarAuthorization::notDetermined;
  bool settingsUnreadable = false;
  std::optional<std::string> problem;
  bool stale = false;
  CalendarSettings settings;
  bool hasAccounts = false;
  bool hasEvents = false;
};
CalendarState calendarState(const CalendarStateInputs& inputs);

// --- routes into an event -----------------------------------------------------

enum class RouteIntent { open, startScribe };
struct InboundCalendarRoute {
  enum class Kind { select, startScribe, unresolved, startScribeUnresolved };
  Kind kind = Kind::unresolved;
  std::string eventID;  // select, startScribe
  friend bool operator==(const InboundCalendarRoute&, const InboundCalendarRoute&) = default;
};
// The first shown event whose notes key is `route`.
std::optional<Vault::Event> resolveEventRoute(const std::vector<Vault::Event>& events, const std::string& route);
// What the calendar screen does for a route once the events can be trusted.
std::vector<InboundCalendarRoute> inboundRoutes(const std::vector<Vault::Event>& events, const std::string& route,
                                                RouteIntent intent);

}  // namespace tessary::calendar
