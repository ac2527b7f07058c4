#include "App/Models/PermissionsManager.h"

#include <gtest/gtest.h>

namespace tessary::models {
namespace {

using shell::PermissionCapability;
using shell::PermissionStatus;
using Permission = PermissionsManager::Permission;
using Status = PermissionsManager::Status;

class ScriptedSystem : public shell::PermissionSystem {
 public:
  std::map<PermissionCapability, PermissionStatus> answers;
  PermissionStatus currentStatus(PermissionCapability c) override { return answers[c]; }
  void request(PermissionCapability) override {}
  void openSettingsPane(PermissionCapability) override {}
};

TEST(PermissionsManager, StaleRequestsBecomeNeedsResetAfterFiveSeconds) {
  struct Case {
    Permission permission;
    PermissionStatus answer;
    std::optional<double> requestedAgo;
    Status expected;
  };
  const Case cases[] = {
      {Permission::accessibility, PermissionStatus::notDetermined, 4.9, Status::notDetermined},
      {Permission::accessibility, PermissionStatus::notDetermined, 5.0, Status::needsReset},
      {Permission::inputMonitoring, PermissionStatus::denied, std::nullopt, Status::denied},
      {Permission::inputMonitoring, PermissionStatus::denied, 10.0, Status::needsReset},
      {Permission::screenRecording, PermissionStatus::notDetermined, -30.0, Status::notDetermined},
      {Permission::microphone, PermissionStatus::restricted, std::nullopt, Status::denied},
      {Permission::microphone, PermissionStatus::unknown, std::nullopt, Status::denied},
      {Permission::microphone, PermissionStatus::denied, 60.0, Status::denied},
      {Permission::screenRecording, PermissionStatus::granted, 60.0, Status::granted},
  };
  for (const auto& c : cases) {
    ScriptedSystem system;
    const auto capability = PermissionsManager::capability(c.permission);
    system.answers[capability] = c.answer;
    const double now = 1000;
    PermissionsManager manager(
        system,
        [&](PermissionCapability asked) -> std::optional<double> {
          if (asked != capability || !c.requestedAgo) return std::nullopt;
          return now - *c.requestedAgo;
        },
        [&] { return now; });
    EXPECT_EQ(manager.status(c.permission), Status::notDetermined);  // before the first refresh
    int changes = 0;
    manager.observe([&] { ++changes; });
    manager.refresh();
    EXPECT_EQ(manager.status(c.permission), c.expected) << static_cast<int>(c.permission) << " " << static_cast<int>(c.answer);
    EXPECT_EQ(changes, 4);
  }
}

}  // namespace
}  // namespace tessary::models
