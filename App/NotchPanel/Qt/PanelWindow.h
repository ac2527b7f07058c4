// What the panel host needs of its window and of the screens. The X11
// overlay serves both in the application; tests use fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Dictation/ChangeObservers.h"
#include "App/NotchPanel/NotchPlacement.h"

namespace tessary {

class RedesignPanelHosting;

class PanelWindow {
 public:
  virtual ~PanelWindow() = default;
  // Screen position of the window's top-left corner (y down, logical px).
  virtual void moveTo(double left, double top) = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
  // Where clicks land on the window (window coordinates); everywhere else
  // they reach what lies below. None: the whole window.
  virtual void setInputRegion(const std::optional<std::vector<PanelRect>>& rects) = 0;
  // The pointer in window coordinates, when it can be read.
  virtual std::optional<std::pair<double, double>> pointerInWindow() const = 0;
};

class PanelScreens {
 public:
  virtual ~PanelScreens() = default;
  // The screen under the pointer, else the primary screen, else none; y-up
  // (a rect's maxY is its top edge, at minus the screen's top y).
  virtual std::optional<ScreenMetrics> panelScreen() const = 0;
  // Told when screens are added, removed or change geometry.
  [[nodiscard]] virtual ChangeObservers::Token observeChanges(std::function<void()> changed) = 0;
};

// Makes the window on the first show; null where no panel window can be made
// (no X display), and the host then only publishes `presented`.
using PanelWindowFactory = std::function<std::unique_ptr<PanelWindow>(RedesignPanelHosting& host)>;

}  // namespace tessary
