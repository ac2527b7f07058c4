#include "App/MeetingLifecycle/Qt/EscapeMonitors.h"

#include <QKeyEvent>

#include <X11/keysym.h>

#include "Platform/KeyRecord/KeyPressRecorder.h"

namespace tessary::lifecycle {

EscapeMonitors::EscapeMonitors(std::function<void()> onEscape, QObject* parent)
    : QObject(parent), onEscape_(std::move(onEscape)) {}

EscapeMonitors::~EscapeMonitors() {
  if (recorder_) recorder_->stop();
}

bool EscapeMonitors::startGlobal() {
  if (!recorder_) recorder_ = std::make_unique<platform::keys::KeyPressRecorder>();
  return recorder_->start(XK_Escape, [this](unsigned long time) {
    // From the recorder's thread; dropped once this object is gone.
    QMetaObject::invokeMethod(this, [this, time] { pressed(time); }, Qt::QueuedConnection);
  });
}

bool EscapeMonitors::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) pressed(key->timestamp());
  }
  return false;  // the application still gets its key
}

void EscapeMonitors::pressed(unsigned long long serverTime) {
  if (lastPress_ == serverTime) return;  // the same press, seen again
  lastPress_ = serverTime;
  if (onEscape_) onEscape_();
}

}  // namespace tessary::lifecycle
