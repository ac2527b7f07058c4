#include "App/DiagnosticCommands/Verbs/PermcheckVerb.h"

#include "App/DiagnosticCommands/Support/VerbHelpers.h"

namespace tessary::headless {

void runPermcheck(shell::PermissionSystem& system) {
  using shell::PermissionCapability;
  const std::pair<const char*, PermissionCapability> lines[] = {
      {"Microphone", PermissionCapability::microphone},
      {"Screen Recording", PermissionCapability::screenRecording},
      {"Accessibility", PermissionCapability::accessibility},
      {"Input Monitoring", PermissionCapability::inputMonitoring},
      {"Calendar", PermissionCapability::calendar},
      {"Contacts", PermissionCapability::contacts},
  };
  // Anything but granted (not determined, unknown, denied) counts as not granted.
  for (const auto& [name, capability] : lines)
    printPermission(name, system.currentStatus(capability) == shell::PermissionStatus::granted);
}

}  // namespace tessary::headless
