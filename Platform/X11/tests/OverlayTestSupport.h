// For window tests on the test X display: a QApplication made only when the
// tests run (not when they are listed), a wait that keeps the event loop
// turning, and a real left click through XTest.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <functional>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tessary::x11test {

inline QApplication* application = nullptr;

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tessary_window_tests";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
  }
};

inline bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline void click(QPoint global) {
  Display* dpy = application->nativeInterface<QNativeInterface::QX11Application>()->display();
  XTestFakeMotionEvent(dpy, -1, global.x(), global.y(), CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
}

}  // namespace tessary::x11test
