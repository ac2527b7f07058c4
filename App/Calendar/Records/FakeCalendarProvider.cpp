#include "App/Calendar/Records/FakeCalendarProvider.h"

#include <algorithm>
#include <cmath>

namespace tessary::calendar {

bool providerEventPrecedes(const ProviderEvent& a, const ProviderEvent& b) {
  if (a.start != b.start) return a.start < b.start;
  return a.title < b.title;
}

FakeCalendarProvider::FakeCalendarProvider(CalendarAuthorization authorization) : authorization_(authorization) {}

CalendarAuthorization FakeCalendarProvider::authorization() const {
  std::lock_guard lock(mutex_);
  return authorization_;
}

CalendarAuthorization FakeCalendarProvider::requestAccess() {
  std::lock_guard lock(mutex_);
  ++requestCount_;
  if (authorization_ == CalendarAuthorization::notDetermined) authorization_ = grantOnRequest_;
  return authorization_;
}

void FakeCalendarProvider::checkReadable() const {
  if (authorization_ != CalendarAuthorization::authorized) throw CalendarProviderError::notAuthorized(authorization_);
  if (readError_) throw *readError_;
}

std::vector<AccountCalendars> FakeCalendarProvider::accounts() {
  std::lock_guard lock(mutex_);
  checkReadable();
  return accountsAndCalendars_;
}

std::vector<ProviderEvent> FakeCalendarProvider::events(Date from, Date to,
                                                        const std::optional<std::set<std::string>>& calendarIDs) {
  std::function<void()> beforeRead;
  {
    std::lock_guard lock(mutex_);
    ++readCount_;
    beforeRead = beforeRead_;
  }
  if (beforeRead) beforeRead();
  std::lock_guard lock(mutex_);
  checkReadable();
  std::vector<ProviderEvent> found;
  for (const auto& event : events_) {
    if (calendarIDs && !calendarIDs->contains(event.calendarID)) continue;
    if (event.end > from && event.start < to) found.push_back(event);
  }
  std::stable_sort(found.begin(), found.end(), providerEventPrecedes);
  return found;
}

void FakeCalendarProvider::setOnChange(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(callback);
}

std::function<void()> FakeCalendarProvider::onChange() const {
  std::lock_guard lock(mutex_);
  return onChange_;
}

void FakeCalendarProvider::setAuthorization(CalendarAuthorization value) {
  std::lock_guard lock(mutex_);
  authorization_ = value;
}
CalendarAuthorization FakeCalendarProvider::grantOnRequest() const {
  std::lock_guard lock(mutex_);
  return grantOnRequest_;
}
void FakeCalendarProvider::setGrantOnRequest(CalendarAuthorization value) {
  std::lock_guard lock(mutex_);
  grantOnRequest_ = value;
}
std::optional<CalendarProviderError> FakeCalendarProvider::readError() const {
  std::lock_guard lock(mutex_);
  return readError_;
}
void FakeCalendarProvider::setReadError(std::optional<CalendarProviderError> error) {
  std::lock_guard lock(mutex_);
  readError_ = std::move(error);
}
int FakeCalendarProvider::readCount() const {
  std::lock_guard lock(mutex_);
  return readCount_;
}
int FakeCalendarProvider::requestCount() const {
  std::lock_guard lock(mutex_);
  return requestCount_;
}
std::vector<AccountCalendars> FakeCalendarProvider::accountsAndCalendars() const {
  std::lock_guard lock(mutex_);
  return accountsAndCalendars_;
}
void FakeCalendarProvider::setAccountsAndCalendars(std::vector<AccountCalendars> value) {
  std::lock_guard lock(mutex_);
  accountsAndCalendars_ = std::move(value);
}
std::vector<ProviderEvent> FakeCalendarProvider::allEvents() const {
  std::lock_guard lock(mutex_);
  return events_;
}
void FakeCalendarProvider::setEvents(std::vector<ProviderEvent> value) {
  std::lock_guard lock(mutex_);
  events_ = std::move(value);
}
void FakeCalendarProvider::setBeforeRead(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  beforeRead_ = std::move(callback);
}

void FakeCalendarProvider::signalChange() {
  if (auto callback = onChange()) callback();
}

void FakeCalendarProvider::addAccount(const std::string& id, const std::string& title, CalendarAccount::Kind kind,
                                      const std::vector<std::pair<std::string, std::string>>& calendars) {
  AccountCalendars entry{CalendarAccount{id, title, kind}, {}};
  for (const auto& [calendarID, calendarTitle] : calendars)
    entry.calendars.push_back(CalendarInfo{calendarID, id, calendarTitle, std::nullopt, false});
  std::lock_guard lock(mutex_);
  accountsAndCalendars_.push_back(std::move(entry));
}

ProviderEvent FakeCalendarProvider::addEvent(const NewEvent& spec) {
  const std::string eventID =
      spec.eventID ? *spec.eventID
                   : escapedKeyComponent("evt-" + spec.title + "-" +
                                         std::to_string(static_cast<long long>(std::trunc(spec.start.unixSeconds()))));
  ProviderEvent event;
  event.key = CalendarEventKey{CalendarProviderKind::fake, spec.calendarID, eventID, spec.start};
  event.calendarID = spec.calendarID;
  event.accountID = spec.accountID;
  event.title = spec.title;
  event.start = spec.start;
  event.end = spec.start.adding(spec.minutes * 60.0);
  event.isAllDay = spec.isAllDay;
  event.status = spec.status;
  event.participation = spec.participation;
  event.attendees = spec.attendees;
  event.joinURL = spec.joinURL;
  event.isRecurring = spec.isRecurring;
  std::lock_guard lock(mutex_);
  events_.push_back(event);
  return event;
}

}  // namespace tessary::calendar
