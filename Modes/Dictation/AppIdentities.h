// How the applications that pick a dictation mode appear on a Linux desktop.
// Modes name applications by their macOS bundle identifiers; the desktop
// reports a desktop-file id, a WM_CLASS or a process name instead, and this
// table maps each of those back to the bundle identifier it stands for.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tessary {

struct AppIdentity {
  std::string_view bundleID;
  std::span<const std::string_view> desktopFileIDs;  // without the ".desktop" suffix
  std::span<const std::string_view> windowClasses;   // WM_CLASS instance and class names
  std::span<const std::string_view> processNames;
};

// Every known application, in the order the modes name them.
std::span<const AppIdentity> knownAppIdentities();
// The call applications and browsers that call detection names.
std::span<const AppIdentity> callAppIdentities();

// The bundle identifier that `identity` stands for (among both tables): the
// identifier itself when it is a known bundle identifier, else the one whose desktop-file id (with or
// without ".desktop"), WM_CLASS name or process name equals it exactly.
std::optional<std::string_view> bundleIDForAppIdentity(std::string_view identity);

}  // namespace tessary
