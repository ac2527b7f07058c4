// The active-window watch on the test display: the test stands in for the
// window manager and sets the root window's _NET_ACTIVE_WINDOW; the watch
// sees each such change, and no other property's.
#include "Platform/Accessibility/ActiveWindowWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessary::platform::ax {
namespace {

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class ActiveWindowWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "run under scripts/test-services.sh (no X display)";
    root_ = DefaultRootWindow(display_);
  }
  void TearDown() override {
    if (!display_) return;
    XDeleteProperty(display_, root_, XInternAtom(display_, "_NET_ACTIVE_WINDOW", False));
    XDeleteProperty(display_, root_, XInternAtom(display_, "TESSARY_TEST_OTHER", False));
    XCloseDisplay(display_);
  }
  void setRootWindowProperty(const char* name, unsigned long value) {
    XChangeProperty(display_, root_, XInternAtom(display_, name, False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XFlush(display_);
  }
  Display* display_ = nullptr;
  Window root_ = None;
};

TEST_F(ActiveWindowWatchTest, EveryActiveWindowChangeIsSeenAndOtherPropertiesAreNot) {
  std::atomic<int> changes{0};
  ActiveWindowWatch watch([&] { ++changes; });
  ASSERT_TRUE(watch.watching());

  setRootWindowProperty("TESSARY_TEST_OTHER", 7);
  setRootWindowProperty("_NET_ACTIVE_WINDOW", root_);
  ASSERT_TRUE(eventually([&] { return changes.load() >= 1; })) << "the first change was not seen";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(changes.load(), 1) << "another property's change counted";

  setRootWindowProperty("_NET_ACTIVE_WINDOW", None);
  EXPECT_TRUE(eventually([&] { return changes.load() >= 2; })) << "the second change was not seen";
}

TEST(ActiveWindowWatchWithoutDisplay, WatchesNothingAndEndsQuietly) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  ::setenv("DISPLAY", ":9999", 1);
  {
    ActiveWindowWatch watch([] {});
    EXPECT_FALSE(watch.watching());
  }
  if (display) ::setenv("DISPLAY", kept.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace tessary::platform::ax
