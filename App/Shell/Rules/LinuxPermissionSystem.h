// The permissions as this desktop answers them: microphone = the audio
// server's default source; screen recording = the monitor of its default
// sink; accessibility = the AT-SPI bus is on (a request turns it on); input
// monitoring = XTest on the X display; calendar and contacts = their folders
// are readable. A service that does not answer is "unknown", never granted.
// The settings places open fixed settings panels or the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "App/Shell/Rules/PermissionCapability.h"
#include "Platform/Permissions/DesktopProbes.h"

namespace tessary::shell {

struct PermissionFolders {
  // None while the calendar or contacts source is not set up.
  std::function<std::optional<std::filesystem::path>()> calendars;
  std::function<std::optional<std::filesystem::path>()> contacts;
};

// How each answer reads as a status.
PermissionStatus statusFromAnswer(PermissionCapability capability, platform::ProbeAnswer answer);

class LinuxPermissionSystem final : public PermissionSystem {
 public:
  explicit LinuxPermissionSystem(PermissionFolders folders = {});

  PermissionStatus currentStatus(PermissionCapability capability) override;
  void request(PermissionCapability capability) override;
  void openSettingsPane(PermissionCapability capability) override;

 private:
  std::optional<std::filesystem::path> folderFor(PermissionCapability capability) const;
  PermissionFolders folders_;
};

}  // namespace tessary::shell
