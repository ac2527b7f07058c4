#include "App/AppModel/Model/EventTexts.h"

#include <cmath>

#include "Core/Text/Text.h"

namespace tessary::app {

std::string eventDurationText(Date start, Date end, bool isAllDay) {
  if (isAllDay) return "All day";
  const double minutes = std::trunc(end.secondsSince(start) / 60.0);
  const long long m = minutes < 1 ? 1 : static_cast<long long>(minutes);
  if (m < 60) return std::to_string(m) + " min";
  if (m % 60 == 0) return std::to_string(m / 60) + " hr";
  return std::to_string(m / 60) + " hr " + std::to_string(m % 60) + " min";
}

std::string calendarReadProblem(const CalendarReadFailure& failure) {
  switch (failure.kind) {
    case CalendarReadFailure::Kind::readFailed:
      return "Your calendar couldn’t be read: " + failure.message;
    case CalendarReadFailure::Kind::notAuthorized:
      return failure.authorization == calendar::CalendarAuthorization::restricted
                 ? "Calendar access is restricted on this computer, so your events couldn’t be read."
                 : "Tessary doesn’t have permission to read your calendar.";
    case CalendarReadFailure::Kind::other:
      break;
  }
  return "Your calendar couldn’t be read.";
}

std::string durableEventKeyString(const Vault::Event& event) {
  return "event:" + event.month + ":" + event.day + ":" + event.time + ":" +
         text::lowercased(text::trimmingWhitespaceAndNewlines(event.title));
}

std::string eventStorageKey(const Vault::Event& event) {
  return event.providerKey ? event.providerKey->storageKey() : durableEventKeyString(event);
}

std::string legacyEventKey(const Vault::Event& event, const std::map<std::string, std::string>& originalProviderTitle) {
  Vault::Event copy = event;
  if (event.localAlias && *event.localAlias == event.title) {
    const std::string key = eventStorageKey(event);
    if (auto it = originalProviderTitle.find(key); it != originalProviderTitle.end()) copy.title = it->second;
  }
  return durableEventKeyString(copy);
}

}  // namespace tessary::app
