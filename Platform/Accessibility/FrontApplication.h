// The application in front: the X11 window manager's active window (or, with
// no window manager, the window holding the input focus) and the process that
// owns it. Under Wayland only X11 (XWayland) windows are seen.
#pragma once

#include <optional>
#include <string>

namespace tessary::platform::ax {

struct FrontApplication {
  int pid = 0;
  std::string name;             // the application's own name, else its window class
  std::string windowInstance;   // WM_CLASS instance name
  std::string windowClass;      // WM_CLASS class name
  std::string processName;      // /proc/<pid>/comm
};

// Nothing when no display answers or the front window names no process.
std::optional<FrontApplication> frontApplication();

// Whether the client behind the front window owns the PRIMARY selection (what
// it last selected): every resource a client creates carries the client's
// resource base, its selection owner window too. False without a display.
bool frontApplicationOwnsPrimary();

// Brings a top-level window of the process to the front (through the window
// manager when there is one); false when the process shows no window.
bool activateProcessWindow(int pid);

}  // namespace tessary::platform::ax
