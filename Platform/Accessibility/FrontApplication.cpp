#include "Platform/Accessibility/FrontApplication.h"

#include "Platform/Accessibility/AxElement.h"

#include <fstream>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Last: its macros would break the standard headers.
#include <X11/Xlibint.h>

namespace tessary::platform::ax {
namespace {

Display* display() {
  // One connection for the process: these reads are made from one thread.
  static Display* const connection = XOpenDisplay(nullptr);
  return connection;
}

std::optional<unsigned long> cardinalProperty(Display* d, Window w, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(d, name, True);
  if (property == None) return std::nullopt;
  if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &count, &remaining, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

// The window, or its nearest ancestor, that carries _NET_WM_PID.
std::optional<std::pair<Window, int>> owningWindow(Display* d, Window w) {
  for (int depth = 0; w != None && depth < 16; ++depth) {
    if (const auto pid = cardinalProperty(d, w, "_NET_WM_PID", XA_CARDINAL); pid && *pid > 0)
      return std::pair{w, static_cast<int>(*pid)};
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  return std::nullopt;
}

std::string processName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The window manager's active window, else the window holding the input focus.
Window frontWindow(Display* d) {
  const Window root = DefaultRootWindow(d);
  Window front = None;
  if (const auto active = cardinalProperty(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); active && *active != 0) {
    front = static_cast<Window>(*active);
  } else {
    int revert = 0;
    XGetInputFocus(d, &front, &revert);
    if (front == PointerRoot) front = None;
  }
  return front;
}

}  // namespace

std::optional<FrontApplication> frontApplication() {
  Display* d = display();
  if (!d) return std::nullopt;
  const Window front = frontWindow(d);
  if (front == None) return std::nullopt;
  const auto owner = owningWindow(d, front);
  if (!owner) return std::nullopt;

  FrontApplication app;
  app.pid = owner->second;
  XClassHint hint{};
  if (XGetClassHint(d, owner->first, &hint)) {
    if (hint.res_name) app.windowInstance = hint.res_name;
    if (hint.res_class) app.windowClass = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  app.processName = processName(app.pid);
  if (const auto root = applicationOfProcess(app.pid)) app.name = axStringAttribute(root, "AXTitle").value_or("");
  if (app.name.empty()) app.name = app.windowClass;
  return app;
}

bool frontApplicationOwnsPrimary() {
  Display* d = display();
  if (!d) return false;
  const Window front = frontWindow(d);
  const Window owner = XGetSelectionOwner(d, XA_PRIMARY);
  if (front == None || owner == None) return false;
  // The server hands every client the same mask; the bits outside it name the client.
  const XID clientBits = ~reinterpret_cast<_XDisplay*>(d)->resource_mask;
  return (front & clientBits) == (owner & clientBits);
}

bool activateProcessWindow(int pid) {
  Display* d = display();
  if (!d || pid <= 0) return false;
  const Window root = DefaultRootWindow(d);
  // The window manager's client list, else the root's children.
  std::vector<Window> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", True);
  if (clientList != None &&
      XGetWindowProperty(d, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count, &remaining, &data) ==
          Success &&
      data) {
    auto* list = reinterpret_cast<Window*>(data);
    windows.assign(list, list + count);
    XFree(data);
  }
  const bool managed = !windows.empty();
  if (!managed) {
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &n) && children) {
      windows.assign(children, children + n);
      XFree(children);
    }
  }
  for (Window w : windows) {
    const auto owner = cardinalProperty(d, w, "_NET_WM_PID", XA_CARDINAL);
    if (!owner || static_cast<int>(*owner) != pid) continue;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) continue;
    if (managed) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // from a pager: a deliberate switch
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
      XRaiseWindow(d, w);
      XSetInputFocus(d, w, RevertToParent, CurrentTime);
    }
    XSync(d, False);
    return true;
  }
  return false;
}

}  // namespace tessary::platform::ax
