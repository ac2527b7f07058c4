#include "App/Shell/Qt/WindowPresenter.h"

namespace tessary::shell {

WindowPresenter& WindowPresenter::shared() {
  static WindowPresenter presenter;
  return presenter;
}

QWindow* WindowPresenter::findMainWindow() const {
  if (known_ && (known_->isVisible() || known_->windowStates().testFlag(Qt::WindowMinimized))) return known_;
  return nullptr;
}

void WindowPresenter::showMainWindow() {
  if (!known_) {
    if (openMainWindow_) openMainWindow_();
    return;
  }
  known_->setWindowStates(known_->windowStates() & ~Qt::WindowMinimized);
  known_->show();
  known_->raise();
  known_->requestActivate();
}

void WindowPresenter::bringForward() {
  if (QWindow* window = findMainWindow()) {
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
    return;
  }
  showMainWindow();
}

}  // namespace tessary::shell
