#include "App/NotchPanel/NotchPlacement.h"

#include <algorithm>

namespace tessary {

NotchGeometry NotchGeometry::of(const ScreenMetrics& screen) {
  NotchGeometry geometry;
  geometry.frame = screen.frame;
  geometry.menuBarHeight = std::max(screen.frame.maxY() - screen.visibleFrame.maxY(), 0.0);
  double top = screen.topSafeInset;
  if (top <= 0) {
    geometry.noNotch = true;
    geometry.notchRect = {};
    return geometry;
  }
  geometry.noNotch = false;
  if (!screen.auxiliaryTopLeft || !screen.auxiliaryTopRight) {
    geometry.notchRect = {screen.frame.midX(), screen.frame.maxY() - top, 0, top};
    return geometry;
  }
  double left = screen.auxiliaryTopLeft->width;
  double right = screen.auxiliaryTopRight->width;
  geometry.notchRect = {screen.frame.minX() + left, screen.frame.maxY() - top,
                        std::max(screen.frame.width - left - right, 0.0), top};
  return geometry;
}

NotchPlacement NotchPlacement::of(const NotchGeometry& geometry) {
  if (geometry.noNotch) return {std::max(geometry.menuBarHeight, 24.0), 190, geometry.frame.midX()};
  const auto& notch = geometry.notchRect;
  return {std::max({notch.height, geometry.menuBarHeight, 24.0}), std::max(notch.width, 190.0),
          notch.width > 0 ? notch.midX() : geometry.frame.midX()};
}

std::optional<PanelRect> panelHitRect(const NotchPlacement& placement, bool collapsed, double islandHeight) {
  if (islandHeight <= 1) return std::nullopt;
  double width = collapsed ? placement.collapsedWidth : kOpenCardWidth;
  return PanelRect{(kPanelWindowWidth - width) / 2, 0, width, islandHeight};
}

}  // namespace tessary
