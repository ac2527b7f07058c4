#include "Core/Text/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary::text {
namespace {

TEST(TextWhitespace, ClassifiesCodePointsLikeTheWhitespaceAndNewlineSets) {
  struct Case {
    char32_t c;
    bool whitespace;
    bool whitespaceOrNewline;
  };
  const Case cases[] = {
      {U' ', true, true},       {U'\t', true, true},       {U'\n', false, true},
      {U'\r', false, true},     {U'\v', false, true},      {U'\f', false, true},
      {U'\u0085', false, true}, {U'\u00A0', true, true},   {U'\u1680', true, true},
      {U'\u2009', true, true},  {U'\u3000', true, true},   {U'\u2028', false, true},
      {U'\u2029', false, true}, {U'\u200B', false, false}, {U'\uFEFF', false, false},
      {U'a', false, false},     {U'\u0301', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(isWhitespace(c.c), c.whitespace);
    EXPECT_EQ(isWhitespaceOrNewline(c.c), c.whitespaceOrNewline);
  }
}

TEST(TextWhitespace, TrimsOnlyTheEnds) {
  struct Case {
    std::string input;
    std::string whitespaceTrimmed;
    std::string allTrimmed;
  };
  const Case cases[] = {
      {"  hello  ", "hello", "hello"},
      {"", "", ""},
      {" \t ", "", ""},
      {"\r\n", "\r\n", ""},
      {"\n\thello\u00A0\n", "\n\thello\u00A0\n", "hello"},
      {"\u00A0 inner  space \u00A0", "inner  space", "inner  space"},
      {"\u2028 text \u2029", "\u2028 text \u2029", "text"},
      {"\u0085x\u0085", "\u0085x\u0085", "x"},
      {"\u3000全角\u3000", "全角", "全角"},
      {"\u200Bzero\u200B", "\u200Bzero\u200B", "\u200Bzero\u200B"},
      {" e\u0301 ", "e\u0301", "e\u0301"},
      {" 👨‍👩‍👧 ", "👨‍👩‍👧", "👨‍👩‍👧"},
      // Bytes that are not UTF-8 are kept, never dropped.
      {" \xff ", "\xff", "\xff"},
      {"a\xff\xfe b", "a\xff\xfe b", "a\xff\xfe b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trimmingWhitespace(c.input), c.whitespaceTrimmed);
    EXPECT_EQ(trimmingWhitespaceAndNewlines(c.input), c.allTrimmed);
  }
}

TEST(TextWhitespace, BlankMeansOnlyWhitespaceAndLineBreaks) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\n\u00A0\u2028\u3000"));
  EXPECT_FALSE(isBlank(" x "));
  EXPECT_FALSE(isBlank("\u200B"));
  EXPECT_FALSE(isBlank(" \xff "));
}

TEST(TextNormalization, ComposesCanonically) {
  struct Case {
    std::string input;
    std::string nfc;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"caf\u0065\u0301", "caf\u00E9"},
      {"A\u030A", "\u00C5"},
      {"\u212B", "\u00C5"},                // Angstrom sign is a canonical singleton
      {"\u1100\u1161", "\uAC00"},          // Hangul jamo compose
      {"\uFB01", "\uFB01"},                // a compatibility ligature is left alone
      {"q\u0307\u0323", "q\u0323\u0307"},  // marks are put in canonical order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalizedNFC(c.input), c.nfc);
  }
}

TEST(TextNormalization, ComparesCanonicalEquivalents) {
  EXPECT_TRUE(equalNFC("\u00E9", "e\u0301"));
  EXPECT_TRUE(equalNFC("\u212B", "\u00C5"));
  EXPECT_FALSE(equalNFC("\u00E9", "e"));
  EXPECT_FALSE(equalNFC("\uFB01", "fi"));
}

TEST(TextGraphemes, CountsAndCutsWholeCharacters) {
  struct Case {
    std::string input;
    std::size_t count;
    std::string firstTwo;
    std::string secondAndThird;  // graphemeSlice(input, 1, 2)
  };
  const Case cases[] = {
      {"", 0, "", ""},
      {"abc", 3, "ab", "bc"},
      {"e\u0301te\u0301", 3, "e\u0301t", "te\u0301"},
      {"👨‍👩‍👧x", 2, "👨‍👩‍👧x", "x"},
      {"🇫🇷🇩🇪🇮🇹", 3, "🇫🇷🇩🇪", "🇩🇪🇮🇹"},
      {"👍🏽!", 2, "👍🏽!", "!"},
      {"\r\nz", 2, "\r\nz", "z"},
      {"한국어", 3, "한국", "국어"},
      {"a\u00A0b", 3, "a\u00A0", "\u00A0b"},
      {"x", 1, "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(graphemeCount(c.input), c.count);
    EXPECT_EQ(graphemePrefix(c.input, 2), c.firstTwo);
    EXPECT_EQ(graphemeSlice(c.input, 1, 2), c.secondAndThird);
  }
}

TEST(TextGraphemes, OutOfRangeRequestsAreClamped) {
  EXPECT_EQ(graphemePrefix("héllo", 0), "");
  EXPECT_EQ(graphemePrefix("héllo", 99), "héllo");
  EXPECT_EQ(graphemeSlice("héllo", 5, 1), "");
  EXPECT_EQ(graphemeSlice("héllo", 99, 1), "");
  EXPECT_EQ(graphemeSlice("héllo", 3, SIZE_MAX), "lo");
}

TEST(TextCase, MapsAndFoldsWithFullUnicodeRules) {
  struct Case {
    std::string input;
    std::string lower;
    std::string upper;
    std::string caseFolded;
    std::string folded;
  };
  const Case cases[] = {
      {"", "", "", "", ""},
      {"Straße", "straße", "STRASSE", "strasse", "strasse"},
      {"ÉCOLE", "école", "ÉCOLE", "école", "ecole"},
      {"José Ñúñez", "josé ñúñez", "JOSÉ ÑÚÑEZ", "josé ñúñez", "jose nunez"},
      {"ÅNGSTRÖM", "ångström", "ÅNGSTRÖM", "ångström", "angstrom"},
      {"Zoe\u0308", "zoe\u0308", "ZOE\u0308", "zo\u00EB", "zoe"},
      // Root rules: no Turkish dotless i, the dot of İ survives lower-casing.
      {"İstanbul", "i\u0307stanbul", "İSTANBUL", "i\u0307stanbul", "istanbul"},
      {"ΣΑΣ", "σας", "ΣΑΣ", "σασ", "σασ"},
      {"😀 ABC", "😀 abc", "😀 ABC", "😀 abc", "😀 abc"},
      // Devanagari vowel signs and the virama are marks too, and must stay.
      {"हिन्दी", "हिन्दी", "हिन्दी", "हिन्दी", "हिन्दी"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(lowercased(c.input), c.lower);
    EXPECT_EQ(uppercased(c.input), c.upper);
    EXPECT_EQ(caseFolded(c.input), c.caseFolded);
    EXPECT_EQ(folded(c.input), c.folded);
  }
}

TEST(TextCase, ComparesAndSearchesApartFromCaseOnly) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;     // equalsCaseInsensitive(a, b)
    bool contains;  // containsCaseInsensitive(a, b)
  };
  const Case cases[] = {
      {"Hello World", "WORLD", false, true},
      {"Zoë", "ZOË", true, true},
      {"Zoë", "zoe", false, false},  // diacritics count
      {"Straße", "STRASSE", true, true},
      {"STRASSE", "ß", false, true},
      {"cafe\u0301", "CAFÉ", true, true},
      {"x\u00A0y", "X\u00A0Y", true, true},
      {"x y", "X\u00A0Y", false, false},
      {"👨‍👩‍👧 family", "👨", false, false},  // would split the family emoji
      {"👨‍👩‍👧 family", "👨‍👩‍👧", false, true},
      {"x\u0301yz", "X", false, false},  // would split x from its mark
      {"abc", "", false, false},
      {"", "", true, false},
      {"ab", "abc", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(equalsCaseInsensitive(c.a, c.b), c.equal);
    EXPECT_EQ(containsCaseInsensitive(c.a, c.b), c.contains);
  }
}

TEST(TextCollation, OrdersByLanguageRulesNotBytes) {
  struct Case {
    std::string a;
    std::string b;
    std::weak_ordering plain;
    std::weak_ordering caseInsensitive;
  };
  using std::weak_ordering;
  const Case cases[] = {
      {"a", "B", weak_ordering::less, weak_ordering::less},  // bytes would put "B" first
      {"é", "f", weak_ordering::less, weak_ordering::less},  // bytes would put "f" first
      {"apple", "Apple", weak_ordering::less, weak_ordering::equivalent},
      {"ZOË", "zoë", weak_ordering::greater, weak_ordering::equivalent},
      {"zoe", "zoë", weak_ordering::less, weak_ordering::less},  // accents still count
      {"e\u0301", "\u00E9", weak_ordering::equivalent, weak_ordering::equivalent},
      {"item 2", "item 10", weak_ordering::greater, weak_ordering::greater},
      {"", "a", weak_ordering::less, weak_ordering::less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(localizedCompare(c.a, c.b), c.plain);
    EXPECT_EQ(localizedCaseInsensitiveCompare(c.a, c.b), c.caseInsensitive);
  }
}

TEST(TextUTF8, AcceptsOnlyWellFormedSequences) {
  EXPECT_TRUE(isWellFormedUTF8("plain, \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_TRUE(isWellFormedUTF8(""));
  for (const char* bad : {"\xC3" /* cut off */, "a\x80z" /* stray continuation */,
                          "\xED\xA0\x80" /* a surrogate */, "\xC0\xAF" /* overlong */}) {
    EXPECT_FALSE(isWellFormedUTF8(bad)) << ::testing::PrintToString(std::string(bad));
  }
}

}  // namespace
}  // namespace tessary::text
