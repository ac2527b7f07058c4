// The system calendar. On Linux this is the user's calendar folder in the
// vdir layout (vdirsyncer, khal), read with libical and watched with inotify;
// the type keeps its name and "eventkit" stays its kind, so stored keys and
// selections keep their meaning.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "App/Calendar/Records/CalendarProvider.h"
#include "Platform/Calendar/VdirCalendarStore.h"

namespace tessary::platform {
class VdirWatcher;
}

namespace tessary::calendar {

class EventKitCalendarProvider final : public CalendarProvider {
 public:
  // Watches `root` for changes from the start.
  explicit EventKitCalendarProvider(std::filesystem::path root = platform::VdirCalendarStore::defaultRoot());
  ~EventKitCalendarProvider() override;

  CalendarProviderKind kind() const override { return CalendarProviderKind::eventkit; }
  CalendarAuthorization authorization() const override;
  // Creates the missing calendar folder (0700).
  CalendarAuthorization requestAccess() override;
  std::vector<AccountCalendars> accounts() override;
  std::vector<ProviderEvent> events(Date from, Date to,
                                    const std::optional<std::set<std::string>>& calendarIDs) override;
  void setOnChange(std::function<void()> callback) override;
  std::function<void()> onChange() const override;

  // The name by which the user appears among attendees (their answer is the
  // participation); the account's full name until the app sets it.
  void setUserName(std::string name);

 private:
  void requireAuthorized() const;
  std::string userName() const;

  platform::VdirCalendarStore store_;
  mutable std::mutex mutex_;
  std::function<void()> onChange_;
  std::string userName_;
  std::unique_ptr<platform::VdirWatcher> watcher_;
};

// The one calendar provider of the process, created on first use (the
// system calendar). Tests and the headless verbs may put another in place.
std::shared_ptr<CalendarProvider> sharedCalendarProvider();
void setSharedCalendarProvider(std::shared_ptr<CalendarProvider> provider);

}  // namespace tessary::calendar
