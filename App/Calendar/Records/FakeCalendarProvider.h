// An in-memory calendar whose owner scripts everything the system calendar
// would decide: accounts, events, permission, read failures, a pause before
// each event read, and when a change is reported. Counts reads and requests.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/Calendar/Records/CalendarProvider.h"

namespace tessary::calendar {

class FakeCalendarProvider final : public CalendarProvider {
 public:
  explicit FakeCalendarProvider(CalendarAuthorization authorization = CalendarAuthorization::authorized);

  CalendarProviderKind kind() const override { return CalendarProviderKind::fake; }
  CalendarAuthorization authorization() const override;
  CalendarAuthorization requestAccess() override;
  std::vector<AccountCalendars> accounts() override;
  std::vector<ProviderEvent> events(Date from, Date to,
                                    const std::optional<std::set<std::string>>& calendarIDs) override;
  void setOnChange(std::function<void()> callback) override;
  std::function<void()> onChange() const override;

  void setAuthorization(CalendarAuthorization value);
  CalendarAuthorization grantOnRequest() const;
  void setGrantOnRequest(CalendarAuthorization value);
  std::optional<CalendarProviderError> readError() const;
  void setReadError(std::optional<CalendarProviderError> error);
  int readCount() const;
  int requestCount() const;
  std::vector<AccountCalendars> accountsAndCalendars() const;
  void setAccountsAndCalendars(std::vector<AccountCalendars> value);
  std::vector<ProviderEvent> allEvents() const;
  void setEvents(std::vector<ProviderEvent> value);
  // Run, outside the provider's lock, at the start of every event read; it
  // may block to hold the read in flight and may change the provider.
  void setBeforeRead(std::function<void()> callback);

  // Runs `onChange` when set.
  void signalChange();

  void addAccount(const std::string& id, const std::string& title, CalendarAccount::Kind kind,
                  const std::vector<std::pair<std::string, std::string>>& calendars);

  struct NewEvent {
    std::string title;
    std::string calendarID;
    Date start;
    int minutes = 30;
    std::optional<std::string> eventID;
    bool isAllDay = false;
    CalendarEventStatus status = CalendarEventStatus::confirmed;
    CalendarParticipation participation = CalendarParticipation::accepted;
    std::vector<std::string> attendees;
    std::optional<std::string> joinURL;
    bool isRecurring = false;
    std::string accountID;
  };
  // Builds the occurrence, appends it and returns it; reports no change.
  ProviderEvent addEvent(const NewEvent& event);

 private:
  void checkReadable() const;  // with mutex_ held

  mutable std::mutex mutex_;
  CalendarAuthorization authorization_;
  CalendarAuthorization grantOnRequest_ = CalendarAuthorization::authorized;
  std::optional<CalendarProviderError> readError_;
  int readCount_ = 0;
  int requestCount_ = 0;
  std::vector<AccountCalendars> accountsAndCalendars_;
  std::vector<ProviderEvent> events_;
  std::function<void()> onChange_;
  std::function<void()> beforeRead_;
};

}  // namespace tessary::calendar
