// The applications' top-level X11 windows: the process that owns each
// (_NET_WM_PID), its title (_NET_WM_NAME, else WM_NAME) and WM_CLASS. Native
// Wayland windows are not seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::platform::callevidence {

struct TopLevelWindow {
  std::int32_t pid = -1;
  std::string title;
  std::string classInstance;
  std::string className;
};

// None when no X display can be opened. The window manager's client list
// when there is one, else the mapped children of the root window.
std::optional<std::vector<TopLevelWindow>> topLevelWindows();

}  // namespace tessary::platform::callevidence
