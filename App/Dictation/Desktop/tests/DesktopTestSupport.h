// For the tests that write into a real text field in another process: the
// Qt application (made only when the tests run, not when they are listed),
// waits that keep serving this process's clipboard, and the field's element.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <functional>
#include <memory>

#include "App/Dictation/Desktop/DesktopWait.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "Platform/Accessibility/FocusTracker.h"
#include "TestFieldProcess.h"

namespace tessary::dictation::testing {

using platform::testing::TestFieldProcess;

inline void pump(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (timer.elapsed() < duration.count());
}

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tessary_dictation_desktop_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    installDesktopWait([](std::chrono::milliseconds d) { pump(d); });
  }
  void TearDown() override {
    installDesktopWait({});
    app_.reset();
  }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

inline bool eventually(const std::function<bool()>& done, int milliseconds = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    pump(std::chrono::milliseconds(20));
  }
  return true;
}

// The field's element once its application has joined the accessibility bus.
inline platform::ax::AxElement fieldElement(const TestFieldProcess& field) {
  platform::ax::AxElement element;
  eventually([&] { return bool(element = platform::ax::focusedElement(field.pid())); }, 5000);
  return element;
}

// Another process reads the clipboard while this one keeps serving it.
std::string clipboardSeenByField(TestFieldProcess& field);

}  // namespace tessary::dictation::testing
