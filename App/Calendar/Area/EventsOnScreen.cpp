#include "App/Calendar/Area/EventsOnScreen.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "App/AppModel/Model/EventTexts.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::calendar {

namespace {

std::string iso8601(Date date) {
  const std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// Trimmed of spaces and lower-cased, the form the user's aliases are kept in.
std::string aliasForm(const std::string& name) { return text::lowercased(text::trimmingWhitespace(name)); }

}  // namespace

SourceTable sourceTable(const indexdb::PeopleRead& read) {
  SourceTable table;
  for (const auto& provenance : read.provenance) {
    if (table.contains(provenance.refID)) continue;
    const auto document = read.segmentDocument.find(provenance.segmentID.rawValue());
    if (document == read.segmentDocument.end()) continue;
    const auto info = read.documents.find(document->second);
    if (info == read.documents.end()) continue;
    table.emplace(provenance.refID, MeetingSource{info->second.title, document->second,
                                                  provenance.segmentID.rawValue(), info->second.kind});
  }
  return table;
}

std::optional<Vault::MemoryItem> memoryItem(const Node& node, const std::vector<std::string>& attendees,
                                            const SourceTable& sources, const std::set<std::string>& userAliases) {
  const auto* commitment = node.payload.as<Commitment>();
  if (!commitment || commitment->done) return std::nullopt;
  bool matched = false;
  for (const auto* party : {&commitment->owedBy, &commitment->owedTo}) {
    if (!*party || (*party)->empty()) continue;
    const auto found =
        PersonIdentity::resolve(**party, attendees, [](const std::string& a) { return std::vector<std::string>{a}; });
    if (found && !userAliases.contains(aliasForm(**party))) {
      matched = true;
      break;
    }
  }
  if (!matched) return std::nullopt;
  Vault::MemoryItem item;
  item.text = node.label;
  if (const auto source = sources.find(node.id.rawValue()); source != sources.end()) {
    item.source = source->second.title;
    item.docID = source->second.docID;
    item.segmentID = source->second.segmentID;
    item.docKind = source->second.docKind;
  } else {
    item.source = "Added by you";
  }
  return item;
}

std::vector<Vault::MemoryItem> eventMemory(const std::vector<std::string>& attendees,
                                           const std::vector<Node>& commitments, const SourceTable& sources,
                                           const std::set<std::string>& userAliases) {
  std::vector<Vault::MemoryItem> items;
  if (attendees.empty()) return items;
  for (const auto& node : commitments) {
    if (items.size() == 5) break;
    if (auto item = memoryItem(node, attendees, sources, userAliases)) items.push_back(std::move(*item));
  }
  return items;
}

Vault::Event shownEvent(const ProviderEvent& event, const ShownEventInputs& inputs, const UserCalendar& calendar) {
  Vault::Event shown;
  shown.title = event.title;
  shown.month = text::uppercased(calendar.format(event.start, "MMM"));
  shown.day = calendar.format(event.start, "d");
  shown.time = event.isAllDay ? "All day" : calendar.shortTime(event.start);
  shown.duration = app::eventDurationText(event.start, event.end, event.isAllDay);
  shown.attendees = event.attendees;
  shown.memory = eventMemory(event.attendees, inputs.commitments, inputs.sources, inputs.userAliases);
  shown.origin = Vault::Origin::real;
  shown.start = event.start;
  shown.end = event.end;
  shown.isAllDay = event.isAllDay;
  shown.providerKey = event.key;
  // The later of two calendars with one id wins.
  const CalendarInfo* info = nullptr;
  const CalendarAccount* account = nullptr;
  for (const auto& entry : inputs.accounts)
    for (const auto& candidate : entry.calendars)
      if (candidate.id == event.calendarID) {
        info = &candidate;
        account = &entry.account;
      }
  if (info) {
    shown.calendarTitle = info->title;
    shown.accountLabel = std::string(label(account->kind));
    shown.calendarColorHex = info->colorHex;
  }
  shown.status = event.status;
  shown.participation = event.participation;
  shown.joinURL = event.joinURL;
  shown.isRecurring = event.isRecurring;
  shown.timeZoneID = event.timeZone;
  return shown;
}

std::vector<Vault::Event> shownEvents(const std::vector<ProviderEvent>& events, const ShownEventInputs& inputs,
                                      const UserCalendar& calendar) {
  std::vector<Vault::Event> shown;
  shown.reserve(events.size());
  for (const auto& event : events) shown.push_back(shownEvent(event, inputs, calendar));
  return shown;
}

std::string dayTitle(Date day, Date now, const UserCalendar& calendar) {
  if (calendar.isSameDay(day, now)) return "Today";
  if (const auto today = calendar.startOfDay(now))
    if (const auto tomorrow = calendar.addingDays(*today, 1); tomorrow && calendar.isSameDay(day, *tomorrow))
      return "Tomorrow";
  if (calendar.year(day) == calendar.year(now)) return calendar.format(day, "EEEE, MMM d");
  return calendar.format(day, "EEEE, MMM d, yyyy");
}

std::vector<EventDay> upcomingByDay(const std::vector<Vault::Event>& events, Date now, const UserCalendar& calendar) {
  std::map<double, std::vector<Vault::Event>> byDay;
  std::vector<Vault::Event> undated;
  for (const auto& event : events) {
    if (!event.start) {
      undated.push_back(event);
      continue;
    }
    const Date day = calendar.startOfDay(*event.start).value_or(*event.start);
    byDay[day.sinceReference].push_back(event);
  }
  std::vector<EventDay> days;
  for (auto& [reference, dayEvents] : byDay) {
    const Date day = Date::fromReferenceSeconds(reference);
    std::stable_sort(dayEvents.begin(), dayEvents.end(), [](const Vault::Event& a, const Vault::Event& b) {
      const Date x = a.start.value_or(Vault::kDistantPast);
      const Date y = b.start.value_or(Vault::kDistantPast);
      if (x != y) return x < y;
      return a.title < b.title;
    });
    days.push_back(EventDay{iso8601(day), dayTitle(day, now, calendar), day, std::move(dayEvents)});
  }
  if (!undated.empty()) days.push_back(EventDay{"undated", "No date", std::nullopt, std::move(undated)});
  return days;
}

}  // namespace tessary::calendar
