#include "App/Calendar/Area/CalendarReading.h"

#include <algorithm>
#include <cmath>

#include "App/Calendar/Area/EventNotes.h"

namespace tessary::calendar {

std::string eventSignature(const ProviderEvent& event) {
  std::vector<std::string> attendees = event.attendees;
  std::sort(attendees.begin(), attendees.end());
  std::string names;
  for (std::size_t i = 0; i < attendees.size(); ++i) names += (i ? "," : "") + attendees[i];
  return event.key.storageKey() + "~" + event.title + "~" +
         std::to_string(static_cast<long long>(std::trunc(event.end.unixSeconds()))) + "~" +
         (event.isAllDay ? "true" : "false") + "~" + std::string(rawValue(event.status)) + "~" +
         std::string(rawValue(event.participation)) + "~" + names;
}

std::string eventsSourceKey(const std::vector<ProviderEvent>& events) {
  std::string key;
  for (std::size_t i = 0; i < events.size(); ++i) key += (i ? "|" : "") + eventSignature(events[i]);
  return key;
}

std::string authorizationSourceKey(CalendarAuthorization authorization) {
  return "auth:" + std::string(rawValue(authorization));
}

std::optional<std::set<std::string>> calendarIDsToRead(const CalendarSettings& settings, CalendarProviderKind kind) {
  if (!settings.selection) return std::nullopt;
  return settings.selection->enabledCalendarIDs(kind);
}

std::pair<Date, Date> readWindow(Date start, const UserCalendar& calendar) {
  return {start, calendar.addingDays(start, 14).value_or(start)};
}

std::vector<ProviderEvent> eventsToShow(const std::vector<ProviderEvent>& events) {
  std::vector<ProviderEvent> kept;
  for (const auto& event : events)
    if (event.status != CalendarEventStatus::cancelled && event.participation != CalendarParticipation::declined)
      kept.push_back(event);
  return kept;
}

std::vector<Node> confirmedCommitments(const std::vector<Node>& nodes) {
  std::vector<Node> kept;
  for (const auto& node : nodes)
    if (node.status == NodeStatus::confirmed && node.payload.is<Commitment>()) kept.push_back(node);
  std::stable_sort(kept.begin(), kept.end(), [](const Node& a, const Node& b) { return a.createdAt > b.createdAt; });
  return kept;
}

std::vector<CalendarInfo> newlyDiscoveredCalendars(const CalendarSettings& settings,
                                                   const std::vector<AccountCalendars>& accounts,
                                                   CalendarProviderKind kind) {
  std::vector<CalendarInfo> found;
  if (!settings.selection) return found;
  for (const auto& entry : accounts)
    for (const auto& info : entry.calendars)
      if (!settings.selection->known.contains(CalendarSelection::key(kind, info.id))) found.push_back(info);
  return found;
}

std::vector<std::string> listedSelectionKeys(const std::vector<AccountCalendars>& accounts, CalendarProviderKind kind) {
  std::vector<std::string> keys;
  for (const auto& entry : accounts)
    for (const auto& info : entry.calendars) keys.push_back(CalendarSelection::key(kind, info.id));
  return keys;
}

CalendarState calendarState(const CalendarStateInputs& in) {
  using K = CalendarState::Kind;
  switch (in.authorization) {
    case CalendarAuthorization::notDetermined: return {K::notConnected, {}};
    case CalendarAuthorization::denied: return {K::denied, {}};
    case CalendarAuthorization::restricted: return {K::restricted, {}};
    case CalendarAuthorization::unavailable: return {K::unavailable, {}};
    case CalendarAuthorization::authorized: break;
  }
  if (in.settingsUnreadable)
    return {K::settingsUnreadable,
            in.problem.value_or("Your calendar settings couldn’t be read, so no calendars are being read.")};
  if (in.problem) return {in.stale ? K::stale : K::failed, *in.problem};
  if (in.settings.selection && in.settings.selection->enabled.empty() && in.hasAccounts)
    return {K::noCalendarsSelected, {}};
  return {in.hasEvents ? K::ready : K::empty, {}};
}

std::optional<Vault::Event> resolveEventRoute(const std::vector<Vault::Event>& events, const std::string& route) {
  for (const auto& event : events)
    if (eventNotesKey(event) == route) return event;
  return std::nullopt;
}

std::vector<InboundCalendarRoute> inboundRoutes(const std::vector<Vault::Event>& events, const std::string& route,
                                                RouteIntent intent) {
  using K = InboundCalendarRoute::Kind;
  const auto event = resolveEventRoute(events, route);
  if (!event) return {{intent == RouteIntent::open ? K::unresolved : K::startScribeUnresolved, {}}};
  if (intent == RouteIntent::open) return {{K::select, event->id}};
  return {{K::select, event->id}, {K::startScribe, event->id}};
}

}  // namespace tessary::calendar
