#include "Platform/CallEvidence/TopLevelWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace tessary::platform::callevidence {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window property as raw items; empty when missing.
template <class T>
std::vector<T> property(Display* display, Window window, Atom name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                         &data) != Success ||
      !data) {
    return {};
  }
  std::vector<T> items;
  if (actualType == type) {
    if (format == 32) {
      auto* longs = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<T>(longs[i]));
    } else if (format == 8) {
      for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<T>(data[i]));
    }
  }
  XFree(data);
  return items;
}

std::string text(Display* display, Window window, Atom name, Atom type) {
  const auto bytes = property<char>(display, window, name, type);
  return {bytes.begin(), bytes.end()};
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<std::vector<TopLevelWindow>> topLevelWindows() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  // A window may close while it is read; its errors are not ours to report.
  auto previous = XSetErrorHandler(ignoreErrors);
  Display* d = display.get();
  const Window root = DefaultRootWindow(d);
  const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
  const Atom wmPID = XInternAtom(d, "_NET_WM_PID", False);
  const Atom wmName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);

  std::vector<Window> windows = property<Window>(d, root, clientList, XA_WINDOW);
  if (windows.empty()) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable &&
            !attributes.override_redirect) {
          windows.push_back(children[i]);
        }
      }
      XFree(children);
    }
  }
  std::vector<TopLevelWindow> result;
  for (Window window : windows) {
    TopLevelWindow entry;
    const auto pids = property<long>(d, window, wmPID, XA_CARDINAL);
    if (!pids.empty()) entry.pid = static_cast<std::int32_t>(pids.front());
    entry.title = text(d, window, wmName, utf8);
    if (entry.title.empty()) entry.title = text(d, window, XA_WM_NAME, XA_STRING);
    XClassHint hint{};
    if (XGetClassHint(d, window, &hint)) {
      if (hint.res_name) entry.classInstance = hint.res_name;
      if (hint.res_class) entry.className = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    result.push_back(std::move(entry));
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  return result;
}

}  // namespace tessary::platform::callevidence
