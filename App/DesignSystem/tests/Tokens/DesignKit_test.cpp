#include "App/DesignSystem/Tokens/DesignKit.h"

#include <gtest/gtest.h>

#include "App/DesignSystem/Tokens/DisplayCoverage.h"

namespace tessary::design {
namespace {

TEST(DesignKitTest, ColoursAndOverlaysAsTabled) {
  struct Case {
    Rgba token;
    Rgba expected;
  };
  const Case cases[] = {
      {TYColor::windowBg, {35, 35, 35, 1}},        {TYColor::menuBarBg, {18, 18, 18, 0.74}},
      {TYColor::notchBg, {30, 29, 28, 0.9}},       {TYColor::overlayActive, {255, 255, 255, 0.11}},
      {TYColor::textFaint3, {117, 114, 105, 1}},   {TYColor::ruleEmphasis, {78, 75, 72, 1}},
      {TYColor::accent, {217, 164, 65, 1}},        {TYColor::accentBright, {239, 194, 110, 1}},
      {TYColor::onAccent, TYColor::textOnAccent},
  };
  for (const Case& c : cases) EXPECT_EQ(c.token, c.expected);
}

TEST(DesignKitTest, TrackingIsEmTimesTheSizeOfItsType) {
  EXPECT_NEAR(TYTracking::sectionLabel, 1.71, 1e-12);
  EXPECT_NEAR(TYTracking::badge, 1.105, 1e-12);
  EXPECT_NEAR(TYTracking::heroTitle, -0.864, 1e-12);
  EXPECT_NEAR(TYTracking::rowTitle, -0.145, 1e-12);
}

TEST(DesignKitTest, FontsMetricsAndShadows) {
  EXPECT_EQ(TYFont::heroTitle.face, Face::display);
  EXPECT_EQ(TYFont::sidebarItemSel.weight, Weight::semibold);
  EXPECT_EQ(TYFont::sectionLabel.face, Face::monospaced);
  EXPECT_EQ(TYFont::button.size, 12.5);
  EXPECT_EQ(TYMetric::titleBarHeight, 44);
  EXPECT_EQ(TYMetric::sidebarWidth, 208);
  EXPECT_EQ(TYShadow::window().y, 40);
  EXPECT_EQ(TYShadow::window().color.opacity, 0.62);
}

TEST(DisplayCoverageTest, AllOrNothing) {
  const Coverage latinOnly = [](char32_t c) { return c < 0x250; };
  struct Case {
    std::u32string text;
    bool expected;
  };
  const Case cases[] = {
      {U"", true},
      {U" \t\n", true},
      {U"Weekly sync", true},
      {U"Caf\u00e9 \u3000 notes\u2028", true},
      {U"\x01\x1f", true},
      {U"Team \U0001F600", false},
      {U"\u4f1a\u8bae", false},
  };
  for (const Case& c : cases) EXPECT_EQ(canDisplay(c.text, latinOnly), c.expected);
  EXPECT_FALSE(canDisplay(U"", Coverage{}));
}

}  // namespace
}  // namespace tessary::design
