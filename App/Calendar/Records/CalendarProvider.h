// The one interface every calendar source implements. Calls block and are
// safe from any thread: the application runs the reads on the pool and
// awaits them, so the GUI thread stays free while a provider works.
// `onChange` may be called on a provider thread; the application hops to its
// main thread before acting on it.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Calendar/Records/CalendarRecords.h"

namespace tessary::calendar {

class CalendarProvider {
 public:
  virtual ~CalendarProvider() = default;

  virtual CalendarProviderKind kind() const = 0;
  // Read afresh on every call.
  virtual CalendarAuthorization authorization() const = 0;
  // Asks for access where that is possible; the authorization afterwards.
  virtual CalendarAuthorization requestAccess() = 0;
  // Throws CalendarProviderError.
  virtual std::vector<AccountCalendars> accounts() = 0;
  // The occurrences overlapping [from, to) of the chosen calendars (all when
  // absent, none for an empty set), by start, equal starts by title.
  // Throws CalendarProviderError.
  virtual std::vector<ProviderEvent> events(Date from, Date to,
                                            const std::optional<std::set<std::string>>& calendarIDs) = 0;

  virtual void setOnChange(std::function<void()> callback) = 0;
  virtual std::function<void()> onChange() const = 0;
};

// Start before, equal starts by title in plain byte order.
bool providerEventPrecedes(const ProviderEvent& a, const ProviderEvent& b);

}  // namespace tessary::calendar
