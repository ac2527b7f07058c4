// The window asks each application brought to the front to build its
// accessibility tree (the desktop-wide AT-SPI switch), but not this one. The
// test stands in for the window manager and sets the active window itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QWindow>

#include "App/Shell/Composition/WindowComposition.h"
#include "App/Shell/tests/Dictation/FieldSupport.h"
#include "Platform/Permissions/DesktopProbes.h"

// Last: Xlib's macros would break the Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessary::window {
namespace {
using namespace testing;

bool setAccessibilityOff() {
  return std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                     "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<false>' >/dev/null 2>&1") == 0;
}

bool accessibilityOn() { return platform::accessibilityEnabled() == platform::ProbeAnswer::yes; }

// A top-level window of the process (its _NET_WM_PID), on this display.
Window windowOfProcess(Display* display, int pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = None;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &remaining, &data) == Success && data) {
      if (items == 1 && static_cast<int>(*reinterpret_cast<unsigned long*>(data)) == pid) found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

class WindowActivationAccessibility : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    display_ = XOpenDisplay(nullptr);
    ASSERT_TRUE(display_);
    library_ = std::make_unique<ThrowawayLibrary>("window-activation");
    ASSERT_TRUE(library_->ready());
  }
  void TearDown() override {
    if (display_) {
      XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
      XCloseDisplay(display_);
    }
    platform::enableAccessibility();  // as the other tests expect it
  }
  void activate(Window window) {
    unsigned long value = window;
    XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XFlush(display_);
  }
  Display* display_ = nullptr;
  std::unique_ptr<ThrowawayLibrary> library_;
};

TEST_F(WindowActivationAccessibility, AnotherApplicationBroughtForwardIsAskedAndThisOneIsNot) {
  TestFieldProcess field;
  ASSERT_TRUE(field.ready());
  Window fieldWindow = None;
  ASSERT_TRUE(eventually([&] { return (fieldWindow = windowOfProcess(display_, field.pid())) != None; }));

  // At launch the application in front is asked at once.
  activate(fieldWindow);
  ASSERT_TRUE(setAccessibilityOff());
  ASSERT_TRUE(eventually([&] { return !accessibilityOn(); }));
  composeWindow({"tessary"});
  EXPECT_TRUE(accessibilityOn()) << "the front application at launch was not asked";

  // This application coming forward asks nothing.
  ASSERT_TRUE(setAccessibilityOff());
  ASSERT_TRUE(eventually([&] { return !accessibilityOn(); }));
  QWindow own;
  own.create();
  const Window ownWindow = windowOfProcess(display_, ::getpid());
  ASSERT_NE(ownWindow, None);
  activate(ownWindow);
  pump(500);
  EXPECT_FALSE(accessibilityOn()) << "this application's own activation asked";

  // Another application coming forward is asked.
  activate(fieldWindow);
  EXPECT_TRUE(eventually([&] { return accessibilityOn(); })) << "the activated application was not asked";
}

}  // namespace
}  // namespace tessary::window
