// Where the notch island sits on a screen. The readings are y-up (a rect's
// maxY is its top edge), as the placement rules are written; the window layer
// flips at the edge. A screen without a notch reads a top inset of 0 and no
// auxiliary areas.
#pragma once

#include <optional>

namespace tessary {

struct PanelRect {
  double x = 0, y = 0, width = 0, height = 0;

  double minX() const { return x; }
  double maxX() const { return x + width; }
  double midX() const { return x + width / 2; }
  double minY() const { return y; }
  double maxY() const { return y + height; }
  bool contains(double px, double py) const { return px >= x && px < maxX() && py >= y && py < maxY(); }
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// What the window layer reads of one screen.
struct ScreenMetrics {
  PanelRect frame;
  PanelRect visibleFrame;  // without the menu bar or top panel
  double topSafeInset = 0;
  std::optional<PanelRect> auxiliaryTopLeft;
  std::optional<PanelRect> auxiliaryTopRight;
};

struct NotchGeometry {
  PanelRect frame;
  PanelRect notchRect;  // all zero without a notch
  bool noNotch = true;
  double menuBarHeight = 0;  // never negative

  static NotchGeometry of(const ScreenMetrics& screen);
};

struct NotchPlacement {
  double topInset = 24;         // the band the island's content must clear, at least 24
  double collapsedWidth = 190;  // the folded island's width, at least 190
  double centerX = 0;           // the island's centre, screen x

  static NotchPlacement of(const NotchGeometry& geometry);
  friend bool operator==(const NotchPlacement&, const NotchPlacement&) = default;
};

// The panel window and the clickable part of it.
inline constexpr double kPanelWindowWidth = 680;
inline constexpr double kPanelWindowHeight = 600;
inline constexpr double kOpenCardWidth = 520;

// The island or card rectangle in window coordinates (top-left origin): the
// folded or open width centred at the window's top, `islandHeight` high.
// Nothing while the view has not reported a height (`islandHeight` ≤ 1).
std::optional<PanelRect> panelHitRect(const NotchPlacement& placement, bool collapsed, double islandHeight);

// The window's left edge: the island's centre less half the window.
inline double panelWindowLeft(const NotchPlacement& placement) { return placement.centerX - kPanelWindowWidth / 2; }

}  // namespace tessary
