#include "Platform/Accessibility/Utf16Text.h"

#include <gtest/gtest.h>

namespace tessary::platform::ax {
namespace {

// "a😀é": a (1 unit), the emoji (2 units, a surrogate pair), é (1 unit).
const std::string sample = "a\xF0\x9F\x98\x80\xC3\xA9";

TEST(Utf16Text, CountsAndSlicesInUtf16Units) {
  EXPECT_EQ(utf16Length(sample), 4u);
  EXPECT_EQ(utf16Length(""), 0u);
  struct Case {
    long location, length;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {0, 1, "a"},
      {1, 2, "\xF0\x9F\x98\x80"},
      {3, 1, "\xC3\xA9"},
      {0, 4, sample},
      {4, 0, ""},
      {1, 1, "\xEF\xBF\xBD"},  // the emoji's first half alone
      {2, 2, "\xEF\xBF\xBD\xC3\xA9"},
      {3, 2, std::nullopt},
      {-1, 1, std::nullopt},
      {0, -1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16Slice(sample, c.location, c.length), c.expected) << c.location << "+" << c.length;
}

TEST(Utf16Text, SplicesAUnitRange) {
  EXPECT_EQ(utf16Splice(sample, 1, 2, "b"), "ab\xC3\xA9");
  EXPECT_EQ(utf16Splice(sample, 4, 0, "!"), sample + "!");
  EXPECT_EQ(utf16Splice(sample, 3, 2, "x"), std::nullopt);
}

TEST(Utf16Text, ConvertsBetweenCodePointsAndUnits) {
  EXPECT_EQ(codePointOffset(sample, 0), 0);
  EXPECT_EQ(codePointOffset(sample, 1), 1);
  EXPECT_EQ(codePointOffset(sample, 2), std::nullopt);  // inside the pair
  EXPECT_EQ(codePointOffset(sample, 3), 2);
  EXPECT_EQ(codePointOffset(sample, 4), 3);
  EXPECT_EQ(codePointOffset(sample, 5), std::nullopt);
  EXPECT_EQ(utf16Offset(sample, 2), 3);
  EXPECT_EQ(utf16Offset(sample, 3), 4);
  EXPECT_EQ(utf16Offset(sample, 9), 4);
}

}  // namespace
}  // namespace tessary::platform::ax
