#include "App/Calendar/Area/CalendarSettings.h"

#include "App/AppModel/Model/SideStores.h"
#include "App/Shell/Rules/SidecarError.h"

namespace tessary::calendar {

namespace {

std::set<std::string> stringSet(const json::Value& value) {
  if (!value.is_array()) throw std::runtime_error("not an array");
  std::set<std::string> out;
  for (const auto& element : value) out.insert(element.get<std::string>());
  return out;
}

json::Json stringArray(const std::set<std::string>& values) {
  json::Json array = json::Json::array();
  for (const auto& value : values) array.push_back(value);
  return array;
}

std::string prefixOf(CalendarProviderKind kind) { return std::string(rawValue(kind)) + "|"; }

}  // namespace

std::string CalendarSelection::key(CalendarProviderKind kind, const std::string& calendarID) {
  return prefixOf(kind) + calendarID;
}

bool CalendarSelection::includes(CalendarProviderKind kind, const std::string& calendarID) const {
  return enabled.contains(key(kind, calendarID));
}

bool CalendarSelection::hasLegacyBareIDs() const {
  const auto bare = [](const std::set<std::string>& keys) {
    for (const auto& k : keys)
      if (k.find('|') == std::string::npos) return true;
    return false;
  };
  return bare(enabled) || bare(known);
}

CalendarSelection CalendarSelection::scopingLegacyIDs(CalendarProviderKind kind) const {
  const auto appKind =
      kind == CalendarProviderKind::eventkit ? app::CalendarProviderKind::eventkit : app::CalendarProviderKind::fake;
  const auto scoped = [&](const std::set<std::string>& keys) {
    const auto list = app::scopeCalendarIDs(std::vector<std::string>(keys.begin(), keys.end()), appKind);
    return std::set<std::string>(list.begin(), list.end());
  };
  return CalendarSelection{scoped(enabled), scoped(known)};
}

std::vector<std::string> CalendarSelection::newlyDiscovered(const std::vector<std::string>& keys) const {
  std::vector<std::string> out;
  for (const auto& k : keys)
    if (!known.contains(k)) out.push_back(k);
  return out;
}

std::set<std::string> CalendarSelection::enabledCalendarIDs(CalendarProviderKind kind) const {
  const std::string prefix = prefixOf(kind);
  std::set<std::string> ids;
  for (const auto& k : enabled)
    if (k.starts_with(prefix)) ids.insert(k.substr(prefix.size()));
  return ids;
}

const std::vector<std::optional<int>>& CalendarSettings::reminderChoices() {
  static const std::vector<std::optional<int>> choices = {std::nullopt, 0, 5, 10, 15};
  return choices;
}

std::string CalendarSettings::reminderLabel(std::optional<int> minutes) {
  if (!minutes) return "Off";
  if (*minutes == 0) return "At start";
  return std::to_string(*minutes) + " minutes before";
}

std::string CalendarSettings::reminderShortLabel(std::optional<int> minutes) {
  if (!minutes) return "Off";
  if (*minutes == 0) return "At start";
  return std::to_string(*minutes) + " min";
}

json::Json encodeCalendarSettings(const CalendarSettings& settings) {
  json::Json object = json::Json::object();
  if (settings.selection)
    object["selection"] = {{"enabled", stringArray(settings.selection->enabled)},
                           {"known", stringArray(settings.selection->known)}};
  if (settings.reminderMinutes) object["reminderMinutes"] = *settings.reminderMinutes;
  object["remindForAllDay"] = settings.remindForAllDay;
  return object;
}

CalendarSettings decodeCalendarSettings(const json::Value& value) {
  if (!value.is_object()) throw std::runtime_error("not an object");
  CalendarSettings settings;
  const auto all = value.find("remindForAllDay");
  if (all == value.end() || !all->is_boolean()) throw std::runtime_error("remindForAllDay");
  settings.remindForAllDay = all->get<bool>();
  if (const auto selection = value.find("selection"); selection != value.end() && !selection->is_null()) {
    if (!selection->is_object() || !selection->contains("enabled") || !selection->contains("known"))
      throw std::runtime_error("selection");
    settings.selection = CalendarSelection{stringSet(selection->at("enabled")), stringSet(selection->at("known"))};
  }
  if (const auto minutes = value.find("reminderMinutes"); minutes != value.end() && !minutes->is_null()) {
    if (!minutes->is_number_integer()) throw std::runtime_error("reminderMinutes");
    settings.reminderMinutes = minutes->get<int>();
  }
  return settings;
}

std::optional<CalendarSettings> readCalendarSettings(const std::filesystem::path& supportDirectory,
                                                     const files::FaultHook& hook) {
  return app::readSidecarJSON<CalendarSettings>(kCalendarSettingsLabel, supportDirectory / kCalendarSettingsFile,
                                                decodeCalendarSettings, hook);
}

void writeCalendarSettings(const std::filesystem::path& supportDirectory, const CalendarSettings& settings,
                           const files::FaultHook& hook) {
  app::writeSidecar(kCalendarSettingsLabel, supportDirectory / kCalendarSettingsFile,
                    encodeCalendarSettings(settings), false, hook);
}

app::PeopleWrite saveCalendarSettings(const std::filesystem::path& supportDirectory, const CalendarSettings& settings,
                                      bool unreadable, const files::FaultHook& hook) {
  if (unreadable) return app::PeopleWrite::refused("Your calendar settings couldn’t be read, so nothing was changed.");
  try {
    writeCalendarSettings(supportDirectory, settings, hook);
  } catch (const SidecarError& error) {
    return app::PeopleWrite::refused("That calendar setting couldn’t be saved: " + error.errorDescription());
  }
  return app::PeopleWrite::saved();
}

CalendarSelection toggledSelection(const std::optional<CalendarSelection>& current,
                                   const std::vector<std::string>& listedKeys, const std::string& key, bool on) {
  CalendarSelection selection = current.value_or(CalendarSelection{
      std::set<std::string>(listedKeys.begin(), listedKeys.end()),
      std::set<std::string>(listedKeys.begin(), listedKeys.end())});
  if (on) selection.enabled.insert(key);
  else selection.enabled.erase(key);
  selection.known.insert(listedKeys.begin(), listedKeys.end());
  selection.known.insert(key);
  return selection;
}

app::PeopleWrite resultWithReminderProblem(const CalendarSettings& published,
                                           const std::optional<std::string>& reminderProblem) {
  if (!published.reminderMinutes) return app::PeopleWrite::saved();
  if (reminderProblem) return app::PeopleWrite::partial(*reminderProblem);
  return app::PeopleWrite::saved();
}

LoadedCalendarSettings loadCalendarSettings(const std::filesystem::path& supportDirectory, CalendarProviderKind kind,
                                            const files::FaultHook& hook) {
  LoadedCalendarSettings loaded;
  std::optional<CalendarSettings> read;
  try {
    read = readCalendarSettings(supportDirectory, hook);
  } catch (const SidecarError&) {
    loaded.unreadable = true;
    loaded.storeProblem =
        "Your calendar settings couldn’t be read, so changing them is paused and no calendar selection is being "
        "applied. Nothing was changed.";
    return loaded;
  }
  loaded.settings = read.value_or(CalendarSettings{});
  if (!loaded.settings.selection || !loaded.settings.selection->hasLegacyBareIDs()) return loaded;
  const CalendarSelection old = *loaded.settings.selection;
  loaded.settings.selection = old.scopingLegacyIDs(kind);
  try {
    writeCalendarSettings(supportDirectory, loaded.settings, hook);
    loaded.logLine = "[calendar] migrated " + std::to_string(old.enabled.size()) + " enabled / " +
                     std::to_string(old.known.size()) + " known selection ids to provider scope " +
                     std::string(rawValue(kind));
  } catch (const SidecarError& error) {
    loaded.storeProblem =
        "Your calendar choices were carried over for this session but couldn’t be saved, so Tessary will carry them "
        "over again next time.";
    loaded.logLine = "[calendar] selection migration not persisted: " + error.errorDescription();
  }
  return loaded;
}

}  // namespace tessary::calendar
