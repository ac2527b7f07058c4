#include "App/Models/PermissionsManager.h"

namespace tessary::models {

using shell::PermissionCapability;
using shell::PermissionStatus;

const std::vector<PermissionsManager::Permission>& PermissionsManager::allPermissions() {
  static const std::vector<Permission> all{Permission::microphone, Permission::accessibility,
                                           Permission::inputMonitoring, Permission::screenRecording};
  return all;
}

PermissionCapability PermissionsManager::capability(Permission permission) {
  switch (permission) {
    case Permission::microphone:
      return PermissionCapability::microphone;
    case Permission::accessibility:
      return PermissionCapability::accessibility;
    case Permission::inputMonitoring:
      return PermissionCapability::inputMonitoring;
    case Permission::screenRecording:
      return PermissionCapability::screenRecording;
  }
  return PermissionCapability::microphone;
}

PermissionsManager::PermissionsManager(shell::PermissionSystem& system,
                                       std::function<std::optional<double>(PermissionCapability)> requestedAt,
                                       std::function<double()> now)
    : system_(system), requestedAt_(std::move(requestedAt)), now_(std::move(now)) {}

void PermissionsManager::refresh() {
  for (const auto permission : allPermissions()) {
    const double now = now_();
    const auto capability = PermissionsManager::capability(permission);
    const auto state = system_.currentStatus(capability);
    Status status = Status::denied;
    if (shell::needsReset(capability, state, requestedAt_(capability), now)) {
      status = Status::needsReset;
    } else if (state == PermissionStatus::granted) {
      status = Status::granted;
    } else if (state == PermissionStatus::notDetermined) {
      status = Status::notDetermined;
    }
    statuses_[permission] = status;
    for (const auto& observer : observers_) observer();
  }
}

PermissionsManager::Status PermissionsManager::status(Permission permission) const {
  const auto found = statuses_.find(permission);
  return found == statuses_.end() ? Status::notDetermined : found->second;
}

}  // namespace tessary::models
