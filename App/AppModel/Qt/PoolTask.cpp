#include "App/AppModel/Qt/PoolTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tessary::app {

bool isMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void runOnMainThread(const std::function<void()>& work) {
  auto* app = QCoreApplication::instance();
  if (!app || isMainThread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tessary::app
