// For the tests that talk to a text field in another process: waits that
// keep this process's event loop (and so its clipboard) turning, and the
// field's answers read meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "App/Shell/tests/Composition/ThrowawayLibrary.h"
#include "TestFieldProcess.h"

namespace tessary::window::testing {

using platform::testing::TestFieldProcess;

inline void pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (timer.elapsed() < milliseconds);
}

inline bool eventually(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    pump(20);
  }
  return true;
}

// A question to the field's program while this process keeps serving the
// clipboard it may be reading from.
inline std::string ask(TestFieldProcess& field, std::string (TestFieldProcess::*question)()) {
  auto answer = std::async(std::launch::async, [&] { return (field.*question)(); });
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) pump(5);
  return answer.get();
}
inline std::string text(TestFieldProcess& field) { return ask(field, &TestFieldProcess::text); }
inline std::string keys(TestFieldProcess& field) { return ask(field, &TestFieldProcess::keys); }
inline std::string clipboard(TestFieldProcess& field) { return ask(field, &TestFieldProcess::clipboard); }

// A test on the shared display, with a GUI application; skipped without a display.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "run under scripts/test-services.sh (no X display)";
    ensureApplication<QGuiApplication>();
  }
};

}  // namespace tessary::window::testing
