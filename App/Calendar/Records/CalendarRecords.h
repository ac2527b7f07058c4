// The values a calendar provider reads: access state, provider kind,
// accounts and calendars, the key of one occurrence and the occurrence
// itself, and the provider's error. Plain values, safe to pass between
// threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary::calendar {

enum class CalendarAuthorization { notDetermined, authorized, denied, restricted, unavailable };
std::string_view rawValue(CalendarAuthorization value);
inline bool canRead(CalendarAuthorization value) { return value == CalendarAuthorization::authorized; }
inline bool canRequest(CalendarAuthorization value) { return value == CalendarAuthorization::notDetermined; }

enum class CalendarProviderKind { eventkit, fake };
inline constexpr CalendarProviderKind kAllCalendarProviderKinds[] = {CalendarProviderKind::eventkit,
                                                                     CalendarProviderKind::fake};
std::string_view rawValue(CalendarProviderKind value);
std::optional<CalendarProviderKind> calendarProviderKindFromRawValue(std::string_view raw);

struct CalendarAccount {
  enum class Kind { iCloud, google, exchange, calDAV, subscribed, local, birthdays, other };
  std::string id;
  std::string title;
  Kind kind = Kind::other;
  friend bool operator==(const CalendarAccount&, const CalendarAccount&) = default;
};
std::string_view rawValue(CalendarAccount::Kind kind);
// What the screens show for the account kind.
std::string_view label(CalendarAccount::Kind kind);

struct CalendarInfo {
  std::string id;  // bare, without the provider's prefix
  std::string accountID;
  std::string title;
  std::optional<std::string> colorHex;  // "RRGGBB", upper-case
  bool isImmutable = false;
  friend bool operator==(const CalendarInfo&, const CalendarInfo&) = default;
};

struct AccountCalendars {
  CalendarAccount account;
  std::vector<CalendarInfo> calendars;
  friend bool operator==(const AccountCalendars&, const AccountCalendars&) = default;
};

// One occurrence of one event. Dates compare exactly, fractions included.
struct CalendarEventKey {
  CalendarProviderKind provider = CalendarProviderKind::eventkit;
  std::string calendarID;
  std::string eventID;
  Date occurrenceStart;

  // "<provider>|<calendar>|<event>|<whole seconds since 1970>". Ids are
  // written unchanged; providers keep "|" out of the ids they make.
  std::string storageKey() const;
  // None when the text is not a storage key.
  static std::optional<CalendarEventKey> fromStorageKey(std::string_view text);

  friend bool operator==(const CalendarEventKey&, const CalendarEventKey&) = default;
};

// A complete C-notation number (optional sign, digits, fraction, exponent;
// nothing before or after it); none otherwise.
std::optional<double> parseDecimalNumber(std::string_view text);
// The shortest text that reads back as the same double, with a fraction
// even when whole ("5.0").
std::string shortestDecimal(double value);

// An id a provider makes, with "%" and "|" percent-escaped so that keys built
// from it parse back and one calendar's prefix never matches another's.
std::string escapedKeyComponent(std::string_view id);

enum class CalendarEventStatus { confirmed, tentative, cancelled, none };
std::string_view rawValue(CalendarEventStatus value);
std::optional<CalendarEventStatus> calendarEventStatusFromRawValue(std::string_view raw);

enum class CalendarParticipation { accepted, declined, tentative, pending, unknown };
std::string_view rawValue(CalendarParticipation value);
std::optional<CalendarParticipation> calendarParticipationFromRawValue(std::string_view raw);

struct ProviderEvent {
  CalendarEventKey key;
  std::string calendarID;
  std::string accountID;
  std::string title;
  Date start;
  Date end;
  bool isAllDay = false;
  std::optional<std::string> timeZone;  // IANA id; absent for floating events
  CalendarEventStatus status = CalendarEventStatus::none;
  CalendarParticipation participation = CalendarParticipation::unknown;
  std::vector<std::string> attendees;
  std::optional<std::string> organizer;
  std::optional<std::string> location;
  std::optional<std::string> notes;
  std::optional<std::string> joinURL;
  bool isRecurring = false;

  std::string id() const { return key.storageKey(); }
  double duration() const { return end.secondsSince(start); }

  friend bool operator==(const ProviderEvent&, const ProviderEvent&) = default;
};

// A failed provider read.
class CalendarProviderError : public std::runtime_error {
 public:
  enum class Kind { notAuthorized, readFailed };

  static CalendarProviderError notAuthorized(CalendarAuthorization authorization);
  static CalendarProviderError readFailed(std::string detail);

  Kind kind() const { return kind_; }
  CalendarAuthorization authorization() const { return authorization_; }  // notAuthorized
  const std::string& detail() const { return detail_; }                   // readFailed

  friend bool operator==(const CalendarProviderError& a, const CalendarProviderError& b) {
    return a.kind_ == b.kind_ && a.authorization_ == b.authorization_ && a.detail_ == b.detail_;
  }

 private:
  CalendarProviderError(Kind kind, CalendarAuthorization authorization, std::string detail);
  Kind kind_;
  CalendarAuthorization authorization_;
  std::string detail_;
};

// The key of an event's unsaved note draft and of its reminder's route:
// "user:<ID in upper case>" for an event the app created (flag "tessary"),
// "slot:<durable key string>" without a provider key, else "ek:<storage key>".
std::string eventNotesKey(const std::optional<std::string>& flag, std::string_view id,
                          const std::optional<CalendarEventKey>& providerKey, std::string_view durableKeyString);

// The in-process notice posted after the user was asked for calendar access.
inline constexpr std::string_view kCalendarAccessChanged = "tessary.calendarAccessChanged";

}  // namespace tessary::calendar

template <>
struct std::hash<tessary::calendar::CalendarEventKey> {
  std::size_t operator()(const tessary::calendar::CalendarEventKey& key) const noexcept;
};
template <>
struct std::hash<tessary::calendar::ProviderEvent> {
  std::size_t operator()(const tessary::calendar::ProviderEvent& event) const noexcept;
};
