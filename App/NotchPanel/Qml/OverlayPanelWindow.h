// The notch panel's window in the application: a frameless click-through
// overlay (Platform/X11) showing the QML drawer, and the screens it is
// placed on. Without an X display no window is made; the host then only
// publishes `presented`.
#pragma once

#include <QPointer>
#include <memory>

#include "App/NotchPanel/Qt/PanelWindow.h"
#include "App/NotchPanel/RedesignPanel.h"

class QQmlEngine;
#include <QQuickItem>
class QQuickWindow;

namespace tessary {

class OverlayPanelWindow final : public PanelWindow {
 public:
  OverlayPanelWindow(QQmlEngine& engine, RedesignPanelHosting& host);
  ~OverlayPanelWindow() override;

  void moveTo(double left, double top) override;
  void orderFront() override;
  void orderOut() override;
  void setInputRegion(const std::optional<std::vector<PanelRect>>& rects) override;
  std::optional<std::pair<double, double>> pointerInWindow() const override;

  QQuickWindow* window() const { return window_.get(); }
  QQuickItem* panel() const { return panel_; }

 private:
  std::unique_ptr<QQuickWindow> window_;
  QPointer<QQuickItem> panel_;
};

// The factory the host is given; makes nothing without an X display.
PanelWindowFactory overlayPanelWindowFactory(QQmlEngine& engine);

// The screen under the pointer (else the primary one), following changes.
class QtPanelScreens final : public PanelScreens {
 public:
  QtPanelScreens();
  ~QtPanelScreens() override;
  std::optional<ScreenMetrics> panelScreen() const override;
  ChangeObservers::Token observeChanges(std::function<void()> changed) override;

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
  ChangeObservers observers_;
};

// A drawer with a controller of its own set to `mode`, for display inside
// another window; null when the module cannot be loaded.
QQuickItem* makeStandalonePanel(QQmlEngine& engine, RedesignPanel::Mode mode, QQuickItem* parent);

}  // namespace tessary
