#include "App/Calendar/Records/EventKitCalendarProvider.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "App/Calendar/Records/JoinLinks.h"
#include "App/Calendar/Records/VdirEventMapping.h"
#include "Core/Text/Text.h"
#include "Platform/Calendar/VdirWatcher.h"

namespace tessary::calendar {

namespace {

CalendarAuthorization mapAccess(platform::CalendarFolderAccess access) {
  switch (access) {
    case platform::CalendarFolderAccess::notDetermined: return CalendarAuthorization::notDetermined;
    case platform::CalendarFolderAccess::authorized: return CalendarAuthorization::authorized;
    case platform::CalendarFolderAccess::denied: return CalendarAuthorization::denied;
  }
  return CalendarAuthorization::denied;
}

std::string accountFullName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_gecos) {
    std::string gecos = entry->pw_gecos;
    gecos = text::trimmingWhitespace(gecos.substr(0, gecos.find(',')));
    if (!gecos.empty()) return gecos;
  }
  return "Me";
}

std::mutex sharedMutex;
std::shared_ptr<CalendarProvider> sharedProvider;

}  // namespace

EventKitCalendarProvider::EventKitCalendarProvider(std::filesystem::path root)
    : store_(std::move(root)), userName_(accountFullName()) {
  watcher_ = std::make_unique<platform::VdirWatcher>(store_.root(), [this] {
    if (auto callback = onChange()) callback();
  });
}

EventKitCalendarProvider::~EventKitCalendarProvider() {
  watcher_.reset();  // no callback runs once the provider starts going
}

CalendarAuthorization EventKitCalendarProvider::authorization() const { return mapAccess(store_.access()); }

CalendarAuthorization EventKitCalendarProvider::requestAccess() {
  if (authorization() != CalendarAuthorization::notDetermined) return authorization();
  return mapAccess(store_.createRoot());
}

void EventKitCalendarProvider::requireAuthorized() const {
  const auto current = authorization();
  if (current != CalendarAuthorization::authorized) throw CalendarProviderError::notAuthorized(current);
}

std::vector<AccountCalendars> EventKitCalendarProvider::accounts() {
  requireAuthorized();
  return accountsOf(store_.calendars());
}

std::vector<ProviderEvent> EventKitCalendarProvider::events(Date from, Date to,
                                                            const std::optional<std::set<std::string>>& calendarIDs) {
  requireAuthorized();
  if (calendarIDs && calendarIDs->empty()) return {};
  std::vector<platform::VdirCalendar> chosen;
  for (auto& calendar : store_.calendars())
    if (!calendarIDs || calendarIDs->contains(escapedKeyComponent(calendar.id))) chosen.push_back(std::move(calendar));
  if (chosen.empty()) return {};
  std::map<std::string, std::string> accountOf;
  for (const auto& calendar : chosen) accountOf[calendar.id] = accountIDOf(calendar);
  const std::string me = userName();
  std::vector<ProviderEvent> events;
  for (const auto& occurrence : store_.occurrences(from.unixSeconds(), to.unixSeconds(), chosen))
    events.push_back(providerEvent(occurrence, accountOf[occurrence.calendarID], me));
  std::stable_sort(events.begin(), events.end(), providerEventPrecedes);
  return events;
}

void EventKitCalendarProvider::setOnChange(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(callback);
}

std::function<void()> EventKitCalendarProvider::onChange() const {
  std::lock_guard lock(mutex_);
  return onChange_;
}

void EventKitCalendarProvider::setUserName(std::string name) {
  std::lock_guard lock(mutex_);
  userName_ = std::move(name);
}

std::string EventKitCalendarProvider::userName() const {
  std::lock_guard lock(mutex_);
  return userName_;
}

std::shared_ptr<CalendarProvider> sharedCalendarProvider() {
  std::lock_guard lock(sharedMutex);
  if (!sharedProvider) sharedProvider = std::make_shared<EventKitCalendarProvider>();
  return sharedProvider;
}

void setSharedCalendarProvider(std::shared_ptr<CalendarProvider> provider) {
  std::lock_guard lock(sharedMutex);
  sharedProvider = std::move(provider);
}

}  // namespace tessary::calendar
