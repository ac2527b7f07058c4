// Which calendars the user reads and how meeting reminders behave, kept in
// "calendar_settings.json". A selection key is "<provider>|<calendar id>";
// older files hold bare ids, carried over once at start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Calendar/Records/CalendarRecords.h"
#include "App/People/Model/PeopleWrite.h"
#include "Core/Files/FaultHook.h"
#include "Core/Json/Json.h"

namespace tessary::calendar {

struct CalendarSelection {
  std::set<std::string> enabled;
  std::set<std::string> known;

  static std::string key(CalendarProviderKind kind, const std::string& calendarID);
  bool includes(CalendarProviderKind kind, const std::string& calendarID) const;
  bool hasLegacyBareIDs() const;
  CalendarSelection scopingLegacyIDs(CalendarProviderKind kind) const;
  std::vector<std::string> newlyDiscovered(const std::vector<std::string>& keys) const;
  std::set<std::string> enabledCalendarIDs(CalendarProviderKind kind) const;

  friend bool operator==(const CalendarSelection&, const CalendarSelection&) = default;
};

struct CalendarSettings {
  std::optional<CalendarSelection> selection;
  std::optional<int> reminderMinutes;
  bool remindForAllDay = false;

  static const std::vector<std::optional<int>>& reminderChoices();
  static std::string reminderLabel(std::optional<int> minutes);
  static std::string reminderShortLabel(std::optional<int> minutes);

  friend bool operator==(const CalendarSettings&, const CalendarSettings&) = default;
};

inline constexpr std::string_view kCalendarSettingsLabel = "calendar settings";
inline constexpr std::string_view kCalendarSettingsFile = "calendar_settings.json";

json::Json encodeCalendarSettings(const CalendarSettings& settings);
// Throws on a shape that is not the settings (missing "remindForAllDay", a
// selection without both sets, wrong types).
CalendarSettings decodeCalendarSettings(const json::Value& value);

// None when there is no file; SidecarError::unreadable("calendar settings")
// when it cannot be read, is empty or does not decode.
std::optional<CalendarSettings> readCalendarSettings(const std::filesystem::path& supportDirectory,
                                                     const files::FaultHook& hook = {});
// Creates the folder and writes atomically; SidecarError::unwritable on failure.
void writeCalendarSettings(const std::filesystem::path& supportDirectory, const CalendarSettings& settings,
                           const files::FaultHook& hook = {});

// The save every settings change goes through: refused while the file is
// unreadable, refused with the save error's sentence when the write fails,
// else saved (the caller then publishes `settings`).
app::PeopleWrite saveCalendarSettings(const std::filesystem::path& supportDirectory, const CalendarSettings& settings,
                                      bool unreadable, const files::FaultHook& hook = {});

// The selection after turning one calendar on or off, every listed calendar
// becoming known.
CalendarSelection toggledSelection(const std::optional<CalendarSelection>& current,
                                   const std::vector<std::string>& listedKeys, const std::string& key, bool on);

// The outcome of a settings operation whose change also affects reminders:
// saved with reminders off, partial with the reminder problem, else saved.
app::PeopleWrite resultWithReminderProblem(const CalendarSettings& published,
                                           const std::optional<std::string>& reminderProblem);

// What the start-up load puts in force.
struct LoadedCalendarSettings {
  CalendarSettings settings;
  bool unreadable = false;
  std::optional<std::string> storeProblem;
  std::optional<std::string> logLine;
};
// Reads the file and carries legacy bare ids over to `kind` (writing them
// back; when that fails they stay in force for this run only).
LoadedCalendarSettings loadCalendarSettings(const std::filesystem::path& supportDirectory, CalendarProviderKind kind,
                                            const files::FaultHook& hook = {});

}  // namespace tessary::calendar
