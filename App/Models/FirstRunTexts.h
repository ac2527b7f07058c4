// The first run's words that depend on this build and desktop: the welcome
// paragraph (what uses the internet), the permission rows and the hotkey
// sheet.
#pragma once

#include <string>
#include <vector>

#include "App/Models/PermissionsManager.h"

namespace tessary::models {

std::string welcomeParagraph(bool updateFeedSet);
std::string modelParagraph();

struct PermissionRowTexts {
  std::string icon;
  std::string title;
  std::string description;
};
PermissionRowTexts permissionRowTexts(PermissionsManager::Permission permission);

// "Allow", "Open Settings", "Fix in Settings", or empty for granted.
std::string permissionControlTitle(PermissionsManager::Status status);

struct HotkeyLine {
  std::string lead;
  std::string keyCap;
  std::string description;
};
std::vector<HotkeyLine> hotkeySheet(const std::string& dictationChord, const std::string& meetingChord);

}  // namespace tessary::models
