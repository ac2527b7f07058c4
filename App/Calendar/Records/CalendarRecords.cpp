#include "App/Calendar/Records/CalendarRecords.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessary::calendar {

namespace {

template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(std::string_view raw, const std::pair<Enum, std::string_view> (&table)[N]) {
  for (const auto& [value, name] : table)
    if (name == raw) return value;
  return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view toRaw(Enum value, const std::pair<Enum, std::string_view> (&table)[N]) {
  for (const auto& [candidate, name] : table)
    if (candidate == value) return name;
  return {};
}

constexpr std::pair<CalendarAuthorization, std::string_view> kAuthorizations[] = {
    {CalendarAuthorization::notDetermined, "notDetermined"}, {CalendarAuthorization::authorized, "authorized"},
    {CalendarAuthorization::denied, "denied"},               {CalendarAuthorization::restricted, "restricted"},
    {CalendarAuthorization::unavailable, "unavailable"}};
constexpr std::pair<CalendarProviderKind, std::string_view> kKinds[] = {{CalendarProviderKind::eventkit, "eventkit"},
                                                                        {CalendarProviderKind::fake, "fake"}};
constexpr std::pair<CalendarEventStatus, std::string_view> kStatuses[] = {
    {CalendarEventStatus::confirmed, "confirmed"},
    {CalendarEventStatus::tentative, "tentative"},
    {CalendarEventStatus::cancelled, "cancelled"},
    {CalendarEventStatus::none, "none"}};
constexpr std::pair<CalendarParticipation, std::string_view> kParticipations[] = {
    {CalendarParticipation::accepted, "accepted"}, {CalendarParticipation::declined, "declined"},
    {CalendarParticipation::tentative, "tentative"}, {CalendarParticipation::pending, "pending"},
    {CalendarParticipation::unknown, "unknown"}};

// Whole seconds since 1970, truncated toward zero; starts no provider makes
// (not finite, out of range) are pinned so the key stays a number.
std::int64_t wholeUnixSeconds(Date date) {
  const double seconds = std::trunc(date.unixSeconds());
  if (std::isnan(seconds)) return 0;
  if (seconds >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (seconds <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(seconds);
}

void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || !((rest.front() >= '0' && rest.front() <= '9') || rest.front() == '.')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string shortestDecimal(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string_view rawValue(CalendarAuthorization value) { return toRaw(value, kAuthorizations); }
std::string_view rawValue(CalendarProviderKind value) { return toRaw(value, kKinds); }
std::optional<CalendarProviderKind> calendarProviderKindFromRawValue(std::string_view raw) {
  return fromRaw(raw, kKinds);
}
std::string_view rawValue(CalendarEventStatus value) { return toRaw(value, kStatuses); }
std::optional<CalendarEventStatus> calendarEventStatusFromRawValue(std::string_view raw) {
  return fromRaw(raw, kStatuses);
}
std::string_view rawValue(CalendarParticipation value) { return toRaw(value, kParticipations); }
std::optional<CalendarParticipation> calendarParticipationFromRawValue(std::string_view raw) {
  return fromRaw(raw, kParticipations);
}

std::string_view rawValue(CalendarAccount::Kind kind) {
  using K = CalendarAccount::Kind;
  switch (kind) {
    case K::iCloud: return "iCloud";
    case K::google: return "google";
    case K::exchange: return "exchange";
    case K::calDAV: return "calDAV";
    case K::subscribed: return "subscribed";
    case K::local: return "local";
    case K::birthdays: return "birthdays";
    case K::other: return "other";
  }
  return "other";
}

std::string_view label(CalendarAccount::Kind kind) {
  using K = CalendarAccount::Kind;
  switch (kind) {
    case K::iCloud: return "iCloud";
    case K::google: return "Google";
    case K::exchange: return "Exchange";
    case K::calDAV: return "CalDAV";
    case K::subscribed: return "Subscribed";
    case K::local: return "On This Computer";
    case K::birthdays: return "Birthdays";
    case K::other: return "Other";
  }
  return "Other";
}

std::string CalendarEventKey::storageKey() const {
  std::string key(rawValue(provider));
  key += '|';
  key += calendarID;
  key += '|';
  key += eventID;
  key += '|';
  key += std::to_string(wholeUnixSeconds(occurrenceStart));
  return key;
}

std::optional<CalendarEventKey> CalendarEventKey::fromStorageKey(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = text.find('|', from);
    parts.push_back(text.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  const auto provider = calendarProviderKindFromRawValue(parts[0]);
  if (!provider) return std::nullopt;
  const auto seconds = parseDecimalNumber(parts[3]);
  if (!seconds) return std::nullopt;
  return CalendarEventKey{*provider, std::string(parts[1]), std::string(parts[2]), Date::fromUnixSeconds(*seconds)};
}

std::string escapedKeyComponent(std::string_view id) {
  std::string escaped;
  escaped.reserve(id.size());
  for (const char c : id) {
    if (c == '%') escaped += "%25";
    else if (c == '|') escaped += "%7C";
    else escaped += c;
  }
  return escaped;
}

std::string eventNotesKey(const std::optional<std::string>& flag, std::string_view id,
                          const std::optional<CalendarEventKey>& providerKey, std::string_view durableKeyString) {
  if (flag && *flag == "tessary") {
    std::string upper(id);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return "user:" + upper;
  }
  if (!providerKey) return "slot:" + std::string(durableKeyString);
  return "ek:" + providerKey->storageKey();
}

CalendarProviderError::CalendarProviderError(Kind kind, CalendarAuthorization authorization, std::string detail)
    : std::runtime_error(kind == Kind::readFailed ? "calendar read failed: " + detail
                                                  : "calendar not authorized: " +
                                                        std::string(rawValue(authorization))),
      kind_(kind),
      authorization_(authorization),
      detail_(std::move(detail)) {}

CalendarProviderError CalendarProviderError::notAuthorized(CalendarAuthorization authorization) {
  return CalendarProviderError(Kind::notAuthorized, authorization, {});
}

CalendarProviderError CalendarProviderError::readFailed(std::string detail) {
  return CalendarProviderError(Kind::readFailed, CalendarAuthorization::notDetermined, std::move(detail));
}

}  // namespace tessary::calendar

std::size_t std::hash<tessary::calendar::CalendarEventKey>::operator()(
    const tessary::calendar::CalendarEventKey& key) const noexcept {
  std::size_t seed = static_cast<std::size_t>(key.provider);
  tessary::calendar::mix(seed, std::hash<std::string>{}(key.calendarID));
  tessary::calendar::mix(seed, std::hash<std::string>{}(key.eventID));
  const double s = key.occurrenceStart.sinceReference;
  tessary::calendar::mix(seed, std::hash<double>{}(s == 0 ? 0.0 : s));
  return seed;
}

std::size_t std::hash<tessary::calendar::ProviderEvent>::operator()(
    const tessary::calendar::ProviderEvent& event) const noexcept {
  using tessary::calendar::mix;
  std::size_t seed = std::hash<tessary::calendar::CalendarEventKey>{}(event.key);
  const auto text = [&](const std::string& s) { mix(seed, std::hash<std::string>{}(s)); };
  const auto optionalText = [&](const std::optional<std::string>& s) {
    mix(seed, s.has_value());
    if (s) text(*s);
  };
  const auto date = [&](tessary::Date d) { mix(seed, std::hash<double>{}(d.sinceReference == 0 ? 0.0 : d.sinceReference)); };
  text(event.calendarID);
  text(event.accountID);
  text(event.title);
  date(event.start);
  date(event.end);
  mix(seed, event.isAllDay);
  optionalText(event.timeZone);
  mix(seed, static_cast<std::size_t>(event.status));
  mix(seed, static_cast<std::size_t>(event.participation));
  mix(seed, event.attendees.size());
  for (const auto& attendee : event.attendees) text(attendee);
  optionalText(event.organizer);
  optionalText(event.location);
  optionalText(event.notes);
  optionalText(event.joinURL);
  mix(seed, event.isRecurring);
  return seed;
}
