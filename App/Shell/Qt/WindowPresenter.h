// Brings the one main window forward: the menus, the search and settings
// commands, route requests and a second launch all come here. Floating
// panels (the notch panel, the dictation pill) never count as the main
// window: the main window registers itself.
#pragma once

#include <QPointer>
#include <QWindow>
#include <functional>

namespace tessary::shell {

class WindowPresenter {
 public:
  static WindowPresenter& shared();

  // The main window when it is visible or minimised; none otherwise.
  QWindow* findMainWindow() const;
  // Shows, un-minimises and raises the registered main window, or calls the
  // open action when there is none.
  void showMainWindow();
  // findMainWindow, then raise it, else showMainWindow.
  void bringForward();

  void setMainWindow(QWindow* window) { known_ = window; }
  void setOpenMainWindowAction(std::function<void()> action) { openMainWindow_ = std::move(action); }

 private:
  QPointer<QWindow> known_;
  std::function<void()> openMainWindow_;
};

}  // namespace tessary::shell
