// The six operating-system permissions Tessary depends on: their state, a
// way to ask for each, the settings place that controls it, and the advice
// for a permission that stays refused after it was asked for. The system's
// answers come through `PermissionSystem`; nothing here decides what a
// feature does without a permission.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Preferences/PreferencesFile.h"

namespace tessary::shell {

enum class PermissionCapability { microphone, accessibility, inputMonitoring, screenRecording, calendar, contacts };
enum class PermissionStatus { granted, notDetermined, denied, restricted, unknown };

const std::vector<PermissionCapability>& allPermissionCapabilities();
std::string_view rawValue(PermissionCapability capability);
std::optional<PermissionCapability> permissionCapabilityFromRawValue(std::string_view raw);
// The name of the place that controls it ("Microphone", "Screen & System Audio Recording", …).
std::string_view paneName(PermissionCapability capability);
// Where a person changes it on this desktop, for the advice text.
std::string_view settingsPlace(PermissionCapability capability);
bool isStaleEntryCapability(PermissionCapability capability);

// What the desktop answers; the Linux layer serves it.
class PermissionSystem {
 public:
  virtual ~PermissionSystem() = default;
  virtual PermissionStatus currentStatus(PermissionCapability capability) = 0;
  // Asks for it (may wait for an answer); the caller reads the status after.
  virtual void request(PermissionCapability capability) = 0;
  virtual void openSettingsPane(PermissionCapability capability) = 0;
};

inline constexpr std::string_view kRequestedKeyPrefix = "permissions.requested.";
std::string requestedKey(PermissionCapability capability);
// Seconds since 1970; none when absent or not a number.
std::optional<double> requestedAt(PermissionCapability capability, const platform::PreferencesFile& preferences);
void markRequested(PermissionCapability capability, platform::PreferencesFile& preferences, double secondsSince1970);

// A stale-entry capability, requested at least 5 s before `now`, still not
// determined or denied.
bool needsReset(PermissionCapability capability, PermissionStatus status, std::optional<double> requestedAt,
                double now);

std::string staleEntryAdvice(PermissionCapability capability);
std::string statusText(PermissionStatus status, bool needsReset);

// The permission operations over a system and the preferences file.
class Permissions {
 public:
  Permissions(PermissionSystem& system, platform::PreferencesFile& preferences,
              std::function<double()> now = secondsSince1970);

  PermissionStatus currentStatus(PermissionCapability capability) { return system_.currentStatus(capability); }
  bool needsReset(PermissionCapability capability);
  std::string statusText(PermissionCapability capability);
  std::optional<std::string> staleEntryAdviceIfNeeded(PermissionCapability capability);
  // Records the request time for the stale-entry capabilities, then asks.
  void request(PermissionCapability capability);
  // Stale: ask again, then open the place; not determined: ask; else open the place.
  void fixInSettings(PermissionCapability capability);

  static double secondsSince1970();

 private:
  PermissionSystem& system_;
  platform::PreferencesFile& preferences_;
  std::function<double()> now_;
};

}  // namespace tessary::shell
