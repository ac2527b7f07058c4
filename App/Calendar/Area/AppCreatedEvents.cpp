#include "App/Calendar/Area/AppCreatedEvents.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "App/AppModel/Model/SideStores.h"
#include "App/Shell/Rules/SidecarError.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"

namespace tessary::calendar {

namespace {

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Further out than this the date arithmetic would carry a typed value past
// any sensible date.
constexpr long long kMaxDays = 366;
constexpr long long kMaxHours = 99;

std::string trimSpaces(const std::string& s) { return text::trimmingWhitespace(s); }

std::optional<long long> wholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// "12", "7:30 PM", "9:5", ":45": hour and minute of the typed time.
std::pair<long long, long long> typedTime(const std::string& typed) {
  const std::string time = text::uppercased(trimSpaces(typed));
  const auto colon = time.find(':');
  if (colon == std::string::npos) return {0, 0};
  long long hour = wholeNumber(time.substr(0, colon)).value_or(0);
  const long long minute = wholeNumber(time.substr(colon + 1, 2)).value_or(0);
  if (time.find("PM") != std::string::npos && hour < 12) hour += 12;
  if (time.find("AM") != std::string::npos && hour == 12) hour = 0;
  return {hour, minute};
}

SidecarError saveError(const std::string& reason) { return SidecarError::unwritable(std::string(kCalendarEventsLabel), reason); }

std::vector<std::string> splitLines(const std::string& joined) {
  std::vector<std::string> lines;
  if (joined.empty()) return lines;
  std::size_t from = 0;
  while (true) {
    const auto at = joined.find('\n', from);
    lines.push_back(joined.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return lines;
}

}  // namespace

std::optional<Date> resolveEventDate(const std::string& month, const std::string& day, const std::string& time,
                                     Date now, const UserCalendar& calendar) {
  const std::string monthKey = text::uppercased(trimSpaces(month));
  long long monthNumber = 0;
  for (int i = 0; i < 12; ++i)
    if (monthKey == kMonths[i]) monthNumber = i + 1;
  if (monthNumber == 0) return std::nullopt;
  const auto dayNumber = wholeNumber(trimSpaces(day));
  if (!dayNumber || std::llabs(*dayNumber) > kMaxDays) return std::nullopt;
  const auto [hour, minute] = typedTime(time);
  if (std::llabs(hour) > kMaxHours) return std::nullopt;
  const int year = calendar.year(now);
  std::optional<Date> best;
  for (int y : {year - 1, year, year + 1}) {
    const auto candidate = calendar.date(y, monthNumber, *dayNumber, hour, minute);
    if (!candidate) continue;
    if (!best || std::fabs(candidate->secondsSince(now)) < std::fabs(best->secondsSince(now))) best = candidate;
  }
  return best;
}

std::optional<std::string> canonicalUUID(const std::string& text) {
  if (text.size() != 36) return std::nullopt;
  std::string upper = text;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char& c = upper[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  return upper;
}

std::optional<Vault::Event> userEvent(const EventRecord& record, Date now, const UserCalendar& calendar) {
  const auto title = record.find("title");
  if (record.empty() || title == record.end()) return std::nullopt;
  const auto field = [&](const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? std::string() : it->second;
  };
  Vault::Event event;
  const auto id = canonicalUUID(field("id"));
  event.id = id ? text::lowercased(*id) : Vault::newRowID();
  event.title = title->second;
  event.month = field("month");
  event.day = field("day");
  event.time = field("time");
  event.duration = "tessary event";
  event.flag = std::string(kAppCreatedFlag);
  event.yourNotes = splitLines(field("notes"));
  event.origin = Vault::Origin::real;
  if (const auto seconds = parseDecimalNumber(field("start"))) event.start = Date::fromUnixSeconds(*seconds);
  else event.start = resolveEventDate(event.month, event.day, event.time, now, calendar);
  event.status = CalendarEventStatus::confirmed;
  event.participation = CalendarParticipation::unknown;
  return event;
}

std::vector<Vault::Event> userEvents(const EventRecords& records, Date now, const UserCalendar& calendar) {
  std::vector<Vault::Event> events;
  for (const auto& record : records)
    if (auto event = userEvent(record, now, calendar)) events.push_back(std::move(*event));
  return events;
}

bool isUserEvent(const EventRecords& records, const std::string& id) {
  const auto key = canonicalUUID(id);
  if (!key) return false;
  for (const auto& record : records)
    if (const auto it = record.find("id"); it != record.end() && it->second == *key) return true;
  return false;
}

std::optional<EventRecords> readEventRecords(const std::filesystem::path& supportDirectory,
                                             const files::FaultHook& hook) {
  return app::readSidecarJSON<EventRecords>(
      kCalendarEventsLabel, supportDirectory / kCalendarEventsFile,
      [](const json::Value& value) {
        if (!value.is_array()) throw std::runtime_error("not an array");
        EventRecords records;
        for (const auto& object : value) {
          if (!object.is_object()) throw std::runtime_error("not an object");
          EventRecord record;
          for (const auto& [key, member] : object.items()) record[key] = member.get<std::string>();
          records.push_back(std::move(record));
        }
        return records;
      },
      hook);
}

void writeEventRecords(const std::filesystem::path& supportDirectory, const EventRecords& records, bool unreadable,
                       const files::FaultHook& hook) {
  json::Json array = json::Json::array();
  for (const auto& record : records) {
    json::Json object = json::Json::object();
    for (const auto& [key, value] : record) object[key] = value;
    array.push_back(std::move(object));
  }
  app::writeSidecar(kCalendarEventsLabel, supportDirectory / kCalendarEventsFile, array, unreadable, hook);
}

EventRecord newEventRecord(const std::string& title, const std::string& month, const std::string& day,
                           const std::string& time, Date now, const UserCalendar& calendar) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
  if (trimmed.empty()) throw saveError("the title is empty");
  const auto start = resolveEventDate(month, day, time, now, calendar);
  if (!start) throw saveError("that date couldn’t be read — use a month like JUL and a day like 14");
  return EventRecord{{"id", newUUIDText(LetterCase::upper)},
                     {"title", trimmed},
                     {"month", text::uppercased(month)},
                     {"day", day},
                     {"time", time},
                     {"notes", ""},
                     {"start", shortestDecimal(start->unixSeconds())}};
}

std::optional<EventRecords> renamedRecords(const EventRecords& records, const std::string& id,
                                           const std::string& title) {
  const auto key = canonicalUUID(id).value_or(id);
  EventRecords copy = records;
  for (auto& record : copy)
    if (const auto it = record.find("id"); it != record.end() && it->second == key) {
      record["title"] = title;
      return copy;
    }
  return std::nullopt;
}

std::optional<EventRecords> withoutRecord(const EventRecords& records, const std::string& id) {
  const auto key = canonicalUUID(id).value_or(id);
  EventRecords kept;
  for (const auto& record : records) {
    const auto it = record.find("id");
    if (it == record.end() || it->second != key) kept.push_back(record);
  }
  if (kept.size() == records.size()) return std::nullopt;
  return kept;
}

std::optional<EventRecords> withNotes(const EventRecords& records, const std::string& id, const std::string& notes) {
  const auto key = canonicalUUID(id).value_or(id);
  EventRecords copy = records;
  for (auto& record : copy)
    if (const auto it = record.find("id"); it != record.end() && it->second == key) {
      record["notes"] = notes;
      return copy;
    }
  return std::nullopt;
}

std::string localReminderIdentifier(const std::string& id) {
  return "tessary.meeting.local|" + canonicalUUID(id).value_or(id);
}

}  // namespace tessary::calendar
