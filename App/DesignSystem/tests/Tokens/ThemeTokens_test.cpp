#include "App/DesignSystem/Tokens/ThemeTokens.h"

#include <gtest/gtest.h>

namespace tessary::design {
namespace {

using namespace Theme;

TEST(ThemeTokensTest, PaletteSpacingAndStyles) {
  EXPECT_EQ(Col::bg, rgb(7, 7, 11, 1));
  EXPECT_EQ(Col::window, grey(0.09, 0.62));
  EXPECT_EQ(Col::accent, rgb(10, 132, 255, 1));
  EXPECT_EQ(Col::textLabel, white(0.32));
  EXPECT_EQ(Col::tlGreen, rgb(40, 200, 64, 1));
  EXPECT_EQ(Space::content, 28);
  EXPECT_EQ(Radius::cardLg, 16);
  EXPECT_EQ(DS::Radius::pill, 999);
  EXPECT_EQ(Styles::statNumber.size, 30);
  EXPECT_EQ(Styles::statNumber.tracking, -0.9);
  EXPECT_EQ(Styles::navItem.weight, Weight::medium);
  EXPECT_FALSE(DS::FontToken::body.weight.has_value());
  EXPECT_TRUE(DS::FontToken::mono.monospaced);
  EXPECT_EQ(DS::ColorToken::brandInk, DS::ColorToken::label);
}

TEST(ThemeTokensTest, ColourFromHexIgnoresTheTopByte) {
  EXPECT_EQ(colorFromHex(0x0A84FF, 1), Col::accent.rgba);
  EXPECT_EQ(colorFromHex(0x7F0A84FF, 0.5), colorFromHex(0x0A84FF, 0.5));
}

TEST(ThemeTokensTest, SeverityPairsAndDotsByDueWord) {
  struct Case {
    const char* word;
    SeverityPair pair;
    Colour dot;
  };
  const Case cases[] = {
      {"overdue", Sev::overdue, Col::red},  {"OverDue", Sev::overdue, Col::red},
      {" overdue", Sev::plain, white(0.4)}, {"TODAY", Sev::today, Col::amber},
      {"soon", Sev::soon, Col::accent},     {"Done", Sev::ok, white(0.4)},
      {"resolved", Sev::ok, white(0.4)},    {"ok", Sev::ok, white(0.4)},
      {"", Sev::plain, white(0.4)},         {"later", Sev::plain, white(0.4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sev::pair(c.word), c.pair) << c.word;
    EXPECT_EQ(Sev::dot(c.word), c.dot) << c.word;
  }
}

}  // namespace
}  // namespace tessary::design
