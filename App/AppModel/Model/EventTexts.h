// Small texts of the calendar side: an event's length, the line shown when a
// calendar read fails, and the older key form that notes and renamed titles
// were stored under.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "App/AppModel/Model/Vault.h"
#include "Core/Base/Date.h"

namespace tessary::app {

// "All day", "<m> min", "<h> hr" or "<h> hr <m> min" of the elapsed minutes
// (truncated, at least 1).
std::string eventDurationText(Date start, Date end, bool isAllDay);

// How a calendar read failed.
struct CalendarReadFailure {
  enum class Kind { notAuthorized, readFailed, other } kind = Kind::other;
  calendar::CalendarAuthorization authorization = calendar::CalendarAuthorization::notDetermined;  // notAuthorized
  std::string message;                                                        // readFailed
};
std::string calendarReadProblem(const CalendarReadFailure& failure);

// "event:<month>:<day>:<time>:<title trimmed, lower-cased>".
std::string durableEventKeyString(const Vault::Event& event);

// The key of the title the provider gave a renamed event (found through its
// storage key in `originalProviderTitle`), else of the title it shows.
std::string legacyEventKey(const Vault::Event& event, const std::map<std::string, std::string>& originalProviderTitle);

// The key an event's notes and renamed title are stored under: its provider
// key's storage key, else its durable key.
std::string eventStorageKey(const Vault::Event& event);

}  // namespace tessary::app
