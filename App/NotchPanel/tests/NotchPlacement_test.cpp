#include "App/NotchPanel/NotchPlacement.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A 1512 × 982 screen at the origin, y-up.
ScreenMetrics screen(double menuBar, double inset, std::optional<double> leftAux, std::optional<double> rightAux) {
  ScreenMetrics s;
  s.frame = {0, 0, 1512, 982};
  s.visibleFrame = {0, 0, 1512, 982 - menuBar};
  s.topSafeInset = inset;
  if (leftAux) s.auxiliaryTopLeft = PanelRect{0, 982 - inset, *leftAux, inset};
  if (rightAux) s.auxiliaryTopRight = PanelRect{1512 - *rightAux, 982 - inset, *rightAux, inset};
  return s;
}

TEST(NotchPlacement, Cases) {
  struct Case {
    const char* name;
    ScreenMetrics screen;
    NotchPlacement expected;
  };
  const Case cases[] = {
      {"no notch, 24 pt menu bar", screen(24, 0, std::nullopt, std::nullopt), {24, 190, 756}},
      {"no notch, hidden menu bar", screen(0, 0, std::nullopt, std::nullopt), {24, 190, 756}},
      {"no notch, tall top panel", screen(37, 0, std::nullopt, std::nullopt), {37, 190, 756}},
      {"200 pt notch", screen(37, 32, 656.0, 656.0), {37, 200, 756}},
      {"150 pt gap off centre", screen(24, 32, 700.0, 662.0), {32, 190, 775}},
      {"inset without auxiliary areas", screen(24, 38, std::nullopt, std::nullopt), {38, 190, 756}},
      {"auxiliary areas wider than the screen", screen(24, 32, 900.0, 900.0), {32, 190, 756}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NotchPlacement::of(NotchGeometry::of(c.screen)), c.expected) << c.name;
  }
}

TEST(NotchPlacement, GeometryOfANotch) {
  auto geometry = NotchGeometry::of(screen(37, 32, 656.0, 656.0));
  EXPECT_FALSE(geometry.noNotch);
  EXPECT_EQ(geometry.notchRect, (PanelRect{656, 950, 200, 32}));
  EXPECT_DOUBLE_EQ(geometry.menuBarHeight, 37);

  auto flat = NotchGeometry::of(screen(24, 0, 600.0, 600.0));
  EXPECT_TRUE(flat.noNotch);
  EXPECT_EQ(flat.notchRect, PanelRect{});

  // A visible frame above the top never gives a negative menu bar.
  auto odd = screen(0, 0, std::nullopt, std::nullopt);
  odd.visibleFrame.height += 10;
  EXPECT_DOUBLE_EQ(NotchGeometry::of(odd).menuBarHeight, 0);
}

TEST(NotchPlacement, HitRectIsTheVisibleShapeOnceReported) {
  NotchPlacement placement{24, 200, 756};
  EXPECT_FALSE(panelHitRect(placement, false, 0));
  EXPECT_FALSE(panelHitRect(placement, false, 1));
  EXPECT_EQ(panelHitRect(placement, false, 180), (PanelRect{80, 0, 520, 180}));
  EXPECT_EQ(panelHitRect(placement, true, 52), (PanelRect{240, 0, 200, 52}));
  EXPECT_DOUBLE_EQ(panelWindowLeft(placement), 416);
}

}  // namespace
}  // namespace tessary
