#include "App/MeetingLifecycle/Qt/QueuedEvents.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace tessary::lifecycle {

QCoro::Task<> afterQueuedEvents() {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [promise] { promise->finish(); }, Qt::QueuedConnection);
  co_await future;
}

}  // namespace tessary::lifecycle
