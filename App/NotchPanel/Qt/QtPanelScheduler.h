// The panel scheduler on Qt's event loop: queued calls and precise
// single-shot timers, all bound to `context` (nothing runs once it is gone).
#pragma once

#include <QObject>
#include <QPointer>

#include "App/NotchPanel/PanelScheduler.h"

namespace tessary {

class QtPanelScheduler final : public PanelScheduler {
 public:
  explicit QtPanelScheduler(QObject* context) : context_(context) {}
  void post(std::function<void()> work) override;
  Handle schedule(std::chrono::milliseconds delay, std::function<void()> work) override;

 private:
  QPointer<QObject> context_;
};

}  // namespace tessary
