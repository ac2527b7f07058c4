// Esc in the application's own windows: the filter passes the key on and
// counts each press once, however often Qt delivers it.
#include "App/MeetingLifecycle/Qt/EscapeMonitors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

namespace tessary::lifecycle {
namespace {

struct Receiver : QObject {
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) ++received;
    return QObject::event(e);
  }
  int received = 0;
};

TEST(EscapeMonitors, EachEscPressCountsOnceAndEveryKeyIsPassedOn) {
  int escapes = 0;
  EscapeMonitors monitors([&] { ++escapes; });
  QCoreApplication::instance()->installEventFilter(&monitors);
  Receiver target;
  auto send = [&](int key, unsigned long long time, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    event.setTimestamp(time);
    QCoreApplication::sendEvent(&target, &event);
  };
  send(Qt::Key_Escape, 100);
  send(Qt::Key_Escape, 100);  // the same press delivered to a second object
  send(Qt::Key_A, 150);
  send(Qt::Key_Escape, 200, true);  // held down
  send(Qt::Key_Escape, 300);
  QCoreApplication::instance()->removeEventFilter(&monitors);
  EXPECT_EQ(escapes, 2);
  EXPECT_EQ(target.received, 5) << "nothing is swallowed";
}

}  // namespace
}  // namespace tessary::lifecycle
