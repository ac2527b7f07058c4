#include "App/NotchPanel/Qt/QtPanelScheduler.h"

#include <QTimer>

namespace tessary {

void QtPanelScheduler::post(std::function<void()> work) {
  if (!context_) return;
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

PanelScheduler::Handle QtPanelScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> work) {
  if (!context_) return nullptr;
  auto* timer = new QTimer(context_);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
    work();
    timer->deleteLater();
  });
  timer->start(delay);
  QPointer<QTimer> guard(timer);
  return Handle(nullptr, [guard](void*) {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  });
}

}  // namespace tessary
