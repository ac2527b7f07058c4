#include "App/Calendar/Records/VdirEventMapping.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "App/Calendar/Records/JoinLinks.h"
#include "Core/Text/Text.h"

namespace tessary::calendar {

namespace {

constexpr std::string_view kLocalAccount = "local";

CalendarEventStatus statusOf(const std::string& status) {
  if (status == "CONFIRMED") return CalendarEventStatus::confirmed;
  if (status == "TENTATIVE") return CalendarEventStatus::tentative;
  if (status == "CANCELLED") return CalendarEventStatus::cancelled;
  return CalendarEventStatus::none;
}

CalendarParticipation participationOf(const std::string& partstat) {
  if (partstat == "ACCEPTED") return CalendarParticipation::accepted;
  if (partstat == "DECLINED") return CalendarParticipation::declined;
  if (partstat == "TENTATIVE") return CalendarParticipation::tentative;
  if (partstat == "NEEDS-ACTION") return CalendarParticipation::pending;
  return CalendarParticipation::unknown;
}

}  // namespace

std::string accountIDOf(const platform::VdirCalendar& calendar) {
  return calendar.account.value_or(std::string(kLocalAccount));
}

CalendarAccount::Kind accountKindOf(const platform::VdirCalendar& calendar) {
  using K = CalendarAccount::Kind;
  if (!calendar.account) return K::local;
  const std::string name = text::lowercased(*calendar.account);
  if (name.find("icloud") != std::string::npos) return K::iCloud;
  if (name.find("google") != std::string::npos || name.find("gmail") != std::string::npos) return K::google;
  for (const char* word : {"exchange", "office", "outlook"})
    if (name.find(word) != std::string::npos) return K::exchange;
  return K::other;
}

std::vector<AccountCalendars> accountsOf(const std::vector<platform::VdirCalendar>& calendars) {
  std::vector<AccountCalendars> accounts;
  std::map<std::string, std::size_t> indexOf;
  for (const auto& calendar : calendars) {
    const std::string accountID = accountIDOf(calendar);
    auto [it, added] = indexOf.emplace(accountID, accounts.size());
    if (added) {
      const std::string title = calendar.account ? *calendar.account : std::string(label(CalendarAccount::Kind::local));
      accounts.push_back(AccountCalendars{CalendarAccount{accountID, title, accountKindOf(calendar)}, {}});
    }
    accounts[it->second].calendars.push_back(
        CalendarInfo{escapedKeyComponent(calendar.id), accountID, calendar.title, calendar.color, calendar.readOnly});
  }
  for (auto& account : accounts)
    std::stable_sort(account.calendars.begin(), account.calendars.end(),
                     [](const CalendarInfo& a, const CalendarInfo& b) { return a.title < b.title; });
  return accounts;
}

ProviderEvent providerEvent(const platform::VdirOccurrence& occurrence, const std::string& accountID,
                            const std::string& userName) {
  ProviderEvent event;
  const std::string calendarID = escapedKeyComponent(occurrence.calendarID);
  const Date slot = Date::fromUnixSeconds(occurrence.occurrenceStart);
  const std::string eventID =
      occurrence.uid.empty()
          ? calendarID + "#" + std::to_string(static_cast<long long>(std::trunc(occurrence.occurrenceStart)))
          : escapedKeyComponent(occurrence.uid);
  event.key = CalendarEventKey{CalendarProviderKind::eventkit, calendarID, eventID, slot};
  event.calendarID = calendarID;
  event.accountID = accountID;
  const std::string title = occurrence.summary ? text::trimmingWhitespaceAndNewlines(*occurrence.summary) : "";
  event.title = title.empty() ? "Untitled event" : title;
  event.start = Date::fromUnixSeconds(occurrence.start);
  event.end = Date::fromUnixSeconds(occurrence.end);
  event.isAllDay = occurrence.allDay;
  event.timeZone = occurrence.timeZone;
  event.status = statusOf(occurrence.status);
  const std::string me = text::trimmingWhitespaceAndNewlines(userName);
  bool answered = false;
  for (const auto& attendee : occurrence.attendees) {
    const std::string name = text::trimmingWhitespace(attendee.name);
    if (name.empty()) continue;
    event.attendees.push_back(name);
    if (!answered && !me.empty() && text::equalsCaseInsensitive(name, me)) {
      answered = true;
      event.participation = participationOf(attendee.partstat);
    }
  }
  event.organizer = occurrence.organizer;
  if (occurrence.location) event.location = text::trimmingWhitespaceAndNewlines(*occurrence.location);
  event.notes = occurrence.description;
  event.joinURL = resolveJoinURL(occurrence.url, occurrence.location, occurrence.description);
  event.isRecurring = occurrence.recurring;
  return event;
}

}  // namespace tessary::calendar
