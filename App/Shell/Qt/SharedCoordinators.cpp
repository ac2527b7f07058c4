#include "App/Shell/Qt/SharedCoordinators.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tessary::shell {

LaunchCoordinator& launchCoordinator() {
  static LaunchCoordinator coordinator([](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  });
  return coordinator;
}

}  // namespace tessary::shell
