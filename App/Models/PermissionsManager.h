// The first run's view of the four permissions it asks for: what the desktop
// answers, combined with when the user was last sent to grant each one, so
// that a permission asked for and still refused after 5 s shows as a stale
// entry (`needsReset`).
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "App/Shell/Rules/PermissionCapability.h"

namespace tessary::models {

class PermissionsManager {
 public:
  enum class Permission { microphone, accessibility, inputMonitoring, screenRecording };
  enum class Status { granted, denied, notDetermined, needsReset };

  static const std::vector<Permission>& allPermissions();
  static shell::PermissionCapability capability(Permission permission);

  // `requestedAt` reads the stored request time of a capability.
  PermissionsManager(shell::PermissionSystem& system,
                     std::function<std::optional<double>(shell::PermissionCapability)> requestedAt,
                     std::function<double()> now);

  void refresh();
  // notDetermined until the first refresh.
  Status status(Permission permission) const;
  const std::map<Permission, Status>& statuses() const { return statuses_; }
  void observe(std::function<void()> changed) { observers_.push_back(std::move(changed)); }

 private:
  shell::PermissionSystem& system_;
  std::function<std::optional<double>(shell::PermissionCapability)> requestedAt_;
  std::function<double()> now_;
  std::map<Permission, Status> statuses_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace tessary::models
