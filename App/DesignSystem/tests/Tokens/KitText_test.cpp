#include "App/DesignSystem/Tokens/KitText.h"

#include <gtest/gtest.h>

namespace tessary::design {
namespace {

TEST(KitTextTest, InitialsOfTheFirstTwoSpaceSeparatedPieces) {
  struct Case {
    std::string name, pill, avatar;
  };
  const Case cases[] = {
      {"ada byron", "AB", "AB"},
      {"  ada   byron  ", "AB", "AB"},
      {"Jean-Luc Picard", "JP", "JP"},
      {"Cher", "C", "C"},
      {"one two three four five", "OT", "OT"},
      {"\u00e9mile zola", "\u00c9Z", "\u00c9Z"},
      {"\u00dfam x", "SSX", "SSX"},
      {"ada\tbyron", "A", "A"},
      {"", "", "?"},
      {"   ", "", "?"},
      {"\U0001F469\u200D\U0001F52C lab", "\U0001F469\u200D\U0001F52CL", "\U0001F469\u200D\U0001F52CL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kitInitials(c.name), c.pill) << c.name;
    EXPECT_EQ(kitAvatarInitials(c.name), c.avatar) << c.name;
  }
}

TEST(KitTextTest, ThemeAvatarInitialsAndPalette) {
  const std::pair<const char*, const char*> names[] = {{"alpha beta", "AB"}, {"alpha", "A"},  {"", "?"},
                                                       {"   ", "?"},         {"one  two three", "OT"},
                                                       {"a\tb", "A"},       {"\u00e9lan vital", "\u00c9V"}};
  for (const auto& [name, initials] : names) EXPECT_EQ(themeAvatarInitials(name), initials) << name;
  EXPECT_EQ(avatarPaletteIndex("?"), 0);
  EXPECT_EQ(avatarPaletteIndex("A"), 2);
  EXPECT_EQ(avatarPaletteIndex("AB"), avatarPaletteIndex("AB"));
}

TEST(KitTextTest, GutterNumbersArePaddedToTwoDigits) {
  EXPECT_EQ(gutterText(0), "00");
  EXPECT_EQ(gutterText(7), "07");
  EXPECT_EQ(gutterText(100), "100");
  EXPECT_EQ(gutterText(-3), "-3");
}

}  // namespace
}  // namespace tessary::design
