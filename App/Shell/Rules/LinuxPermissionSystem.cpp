#include "App/Shell/Rules/LinuxPermissionSystem.h"

namespace tessary::shell {

using platform::ProbeAnswer;

PermissionStatus statusFromAnswer(PermissionCapability capability, ProbeAnswer answer) {
  if (answer == ProbeAnswer::unanswered) return PermissionStatus::unknown;
  if (answer == ProbeAnswer::yes) return PermissionStatus::granted;
  switch (capability) {
    case PermissionCapability::accessibility:
    case PermissionCapability::screenRecording:
    case PermissionCapability::calendar:
    case PermissionCapability::contacts:
      return PermissionStatus::notDetermined;
    case PermissionCapability::microphone:
    case PermissionCapability::inputMonitoring:
      break;
  }
  return PermissionStatus::denied;
}

LinuxPermissionSystem::LinuxPermissionSystem(PermissionFolders folders) : folders_(std::move(folders)) {}

std::optional<std::filesystem::path> LinuxPermissionSystem::folderFor(PermissionCapability capability) const {
  const auto& source = capability == PermissionCapability::calendar ? folders_.calendars : folders_.contacts;
  return source ? source() : std::nullopt;
}

PermissionStatus LinuxPermissionSystem::currentStatus(PermissionCapability capability) {
  switch (capability) {
    case PermissionCapability::microphone:
      return statusFromAnswer(capability, platform::probeAudioDevices().defaultSource);
    case PermissionCapability::screenRecording:
      return statusFromAnswer(capability, platform::probeAudioDevices().defaultSinkMonitor);
    case PermissionCapability::accessibility:
      return statusFromAnswer(capability, platform::accessibilityEnabled());
    case PermissionCapability::inputMonitoring:
      return statusFromAnswer(capability, platform::syntheticInputAvailable());
    case PermissionCapability::calendar:
    case PermissionCapability::contacts:
      break;
  }
  const auto folder = folderFor(capability);
  if (!folder) return PermissionStatus::unknown;
  return statusFromAnswer(capability, platform::readableFolder(*folder));
}

void LinuxPermissionSystem::request(PermissionCapability capability) {
  switch (capability) {
    case PermissionCapability::accessibility:
      platform::enableAccessibility();
      return;
    case PermissionCapability::calendar:
    case PermissionCapability::contacts:
      openSettingsPane(capability);
      return;
    default:
      // The audio server and the X display have nothing to ask; their
      // settings place is where a person changes them.
      return;
  }
}

void LinuxPermissionSystem::openSettingsPane(PermissionCapability capability) {
  switch (capability) {
    case PermissionCapability::microphone:
    case PermissionCapability::screenRecording:
      platform::launchDetached("gnome-control-center", "sound");
      return;
    case PermissionCapability::accessibility:
      platform::launchDetached("gnome-control-center", "universal-access");
      return;
    case PermissionCapability::inputMonitoring:
      platform::launchDetached("gnome-control-center", "keyboard");
      return;
    case PermissionCapability::calendar:
    case PermissionCapability::contacts:
      if (const auto folder = folderFor(capability)) platform::launchDetached("xdg-open", folder->c_str());
      return;
  }
}

}  // namespace tessary::shell
