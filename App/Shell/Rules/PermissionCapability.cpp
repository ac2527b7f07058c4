#include "App/Shell/Rules/PermissionCapability.h"

#include <array>

namespace tessary::shell {

namespace {

struct Row {
  PermissionCapability capability;
  std::string_view raw;
  std::string_view pane;
  std::string_view place;
};

constexpr std::array<Row, 6> kRows = {{
    {PermissionCapability::microphone, "microphone", "Microphone", "Settings › Sound › Input"},
    {PermissionCapability::accessibility, "accessibility", "Accessibility", "Settings › Accessibility"},
    {PermissionCapability::inputMonitoring, "inputMonitoring", "Input Monitoring", "Settings › Keyboard"},
    {PermissionCapability::screenRecording, "screenRecording", "Screen & System Audio Recording",
     "Settings › Sound › Output"},
    {PermissionCapability::calendar, "calendar", "Calendars", "the calendars folder"},
    {PermissionCapability::contacts, "contacts", "Contacts", "the contacts folder"},
}};

const Row& row(PermissionCapability capability) { return kRows[static_cast<std::size_t>(capability)]; }

}  // namespace

const std::vector<PermissionCapability>& allPermissionCapabilities() {
  static const std::vector<PermissionCapability> all = [] {
    std::vector<PermissionCapability> list;
    for (const Row& r : kRows) list.push_back(r.capability);
    return list;
  }();
  return all;
}

std::string_view rawValue(PermissionCapability capability) { return row(capability).raw; }

std::optional<PermissionCapability> permissionCapabilityFromRawValue(std::string_view raw) {
  for (const Row& r : kRows) {
    if (r.raw == raw) return r.capability;
  }
  return std::nullopt;
}

std::string_view paneName(PermissionCapability capability) { return row(capability).pane; }
std::string_view settingsPlace(PermissionCapability capability) { return row(capability).place; }

bool isStaleEntryCapability(PermissionCapability capability) {
  return capability == PermissionCapability::accessibility || capability == PermissionCapability::inputMonitoring ||
         capability == PermissionCapability::screenRecording;
}

std::string requestedKey(PermissionCapability capability) {
  return std::string(kRequestedKeyPrefix) + std::string(rawValue(capability));
}

std::optional<double> requestedAt(PermissionCapability capability, const platform::PreferencesFile& preferences) {
  const auto stored = preferences.number(requestedKey(capability));
  if (!stored.present()) return std::nullopt;
  return stored.value;
}

void markRequested(PermissionCapability capability, platform::PreferencesFile& preferences, double secondsSince1970) {
  preferences.set(requestedKey(capability), secondsSince1970);
}

bool needsReset(PermissionCapability capability, PermissionStatus status, std::optional<double> requested,
                double now) {
  return isStaleEntryCapability(capability) && requested && now - *requested >= 5.0 &&
         (status == PermissionStatus::notDetermined || status == PermissionStatus::denied);
}

std::string staleEntryAdvice(PermissionCapability capability) {
  const std::string pane(paneName(capability));
  const std::string place(settingsPlace(capability));
  return "This computer still isn't letting Tessary use " + pane + ". In " + place + ", " +
         "select Tessary — even if it's switched on — and click − to remove it. Then click " + "Fix in Settings" +
         " " + "again and switch Tessary on. An old entry from a different copy of the app blocks this one.";
}

std::string statusText(PermissionStatus status, bool reset) {
  if (reset) return "Needs reset";
  switch (status) {
    case PermissionStatus::granted: return "Granted";
    case PermissionStatus::notDetermined: return "Not requested";
    case PermissionStatus::denied: return "Not granted";
    case PermissionStatus::restricted: return "Restricted by policy";
    case PermissionStatus::unknown: break;
  }
  return "Unknown";
}

Permissions::Permissions(PermissionSystem& system, platform::PreferencesFile& preferences, std::function<double()> now)
    : system_(system), preferences_(preferences), now_(std::move(now)) {}

double Permissions::secondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool Permissions::needsReset(PermissionCapability capability) {
  if (!isStaleEntryCapability(capability)) return false;
  const std::optional<double> requested = requestedAt(capability, preferences_);
  if (!requested) return false;
  return shell::needsReset(capability, system_.currentStatus(capability), requested, now_());
}

std::string Permissions::statusText(PermissionCapability capability) {
  const bool reset = needsReset(capability);
  return shell::statusText(reset ? PermissionStatus::unknown : system_.currentStatus(capability), reset);
}

std::optional<std::string> Permissions::staleEntryAdviceIfNeeded(PermissionCapability capability) {
  if (!needsReset(capability)) return std::nullopt;
  return staleEntryAdvice(capability);
}

void Permissions::request(PermissionCapability capability) {
  if (isStaleEntryCapability(capability)) {
    try {
      markRequested(capability, preferences_, now_());
    } catch (const platform::PreferencesError&) {
      // The request still goes ahead; only the reset advice loses its clock.
    }
  }
  system_.request(capability);
}

void Permissions::fixInSettings(PermissionCapability capability) {
  if (needsReset(capability)) {
    request(capability);
    system_.openSettingsPane(capability);
    return;
  }
  if (system_.currentStatus(capability) == PermissionStatus::notDetermined) {
    request(capability);
    return;
  }
  system_.openSettingsPane(capability);
}

}  // namespace tessary::shell
