#include "Core/Text/Regex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tessary::text {
namespace {

using ::testing::HasSubstr;

TEST(Regex, BadPatternsFailWithAReadableError) {
  for (const std::string pattern : {"(", "[a-", "a{2,1}", "*a", "(?<name", "\\"}) {
    SCOPED_TRACE(pattern);
    try {
      Regex regex(pattern);
      ADD_FAILURE() << "compiled";
    } catch (const RegexError& error) {
      EXPECT_EQ(error.pattern(), pattern);
      EXPECT_THAT(error.what(), HasSubstr("\"" + pattern + "\""));
      EXPECT_THAT(error.what(), HasSubstr("U_REGEX_"));
    }
  }
}

TEST(Regex, ReportsByteOffsetsAndGroupsInUtf8Text) {
  // "Prix: " is 6 bytes, each "€" is 3.
  const std::string text = "Prix: 12€ et 7€";
  const Regex regex("([0-9]+)(€)");
  ASSERT_EQ(regex.captureGroupCount(), 2u);

  const auto matches = regex.allMatches(text);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].whole(), (RegexGroup{6, 11, "12€"}));
  EXPECT_EQ(*matches[0].groups[1], (RegexGroup{6, 8, "12"}));
  EXPECT_EQ(*matches[0].groups[2], (RegexGroup{8, 11, "€"}));
  EXPECT_EQ(matches[1].whole(), (RegexGroup{15, 19, "7€"}));

  const auto first = regex.firstMatch(text);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->whole(), matches[0].whole());
  EXPECT_FALSE(regex.firstMatch("no amounts"));
  EXPECT_TRUE(regex.allMatches("").empty());
}

TEST(Regex, GroupThatTookNoPartIsEmpty) {
  const auto match = Regex("(a)|(b)").firstMatch("xb");
  ASSERT_TRUE(match);
  ASSERT_EQ(match->groups.size(), 3u);
  EXPECT_FALSE(match->groups[1]);
  EXPECT_EQ(match->group(1), std::nullopt);
  EXPECT_EQ(match->group(2), "b");
  EXPECT_EQ(match->group(7), std::nullopt);
}

TEST(Regex, EmptyMatchesAdvanceThroughTheText) {
  const auto matches = Regex("x*").allMatches("aé");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].whole().begin, 0u);
  EXPECT_EQ(matches[1].whole().begin, 1u);
  EXPECT_EQ(matches[2].whole().begin, 3u);  // after the two bytes of é
}

TEST(Regex, OptionsChangeWhatMatches) {
  struct Case {
    std::string pattern;
    RegexOptions options;
    std::string text;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {"abc", {}, "xABCx", std::nullopt},
      {"abc", {.caseInsensitive = true}, "xABCx", "ABC"},
      {"école", {.caseInsensitive = true}, "ÉCOLE", "ÉCOLE"},
      {"^b$", {}, "a\nb\nc", std::nullopt},
      {"^b$", {.anchorsMatchLines = true}, "a\nb\nc", "b"},
      {"^b$", {.anchorsMatchLines = true}, "a\u2028b\u2028c", "b"},
      {"a.b", {}, "a\nb", std::nullopt},
      {"a.b", {.dotMatchesLineSeparators = true}, "a\nb", "a\nb"},
      {"a.b", {.ignoreMetacharacters = true}, "axb", std::nullopt},
      {"a.b", {.ignoreMetacharacters = true}, "a.b", "a.b"},
      {"a b # comment", {.allowCommentsAndWhitespace = true}, "ab", "ab"},
      {"\\s+", {}, "x\u00A0\u2028y", "\u00A0\u2028"},
      {".", {}, "👨‍👩‍👧", "👨"},                     // dot is one code point
      {"\\X", {}, "👨‍👩‍👧", "👨‍👩‍👧"},  // \X is one character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.text);
    const auto match = Regex(c.pattern, c.options).firstMatch(c.text);
    if (c.match) {
      ASSERT_TRUE(match);
      EXPECT_EQ(match->whole().text, *c.match);
    } else {
      EXPECT_FALSE(match);
    }
  }
}

TEST(Regex, ReplacesEveryMatchThroughTheTemplate) {
  struct Case {
    std::string pattern;
    std::string text;
    std::string replacementTemplate;
    std::string expected;
  };
  const Case cases[] = {
      {R"((\w+)@(\w+))", "a@b c@d", "$2@$1", "b@a d@c"},
      {"é", "café é", "e", "cafe e"},
      {"x", "abc", "y", "abc"},
      {R"((\d+))", "a1b22", "<$1>", "a<1>b<22>"},
      {"a", "aaa", R"(\$1)", "$1$1$1"},
      {"ß", "Straße", "ss", "Strasse"},
      {"\\s+", "a \u00A0 b", " ", "a b"},
      {"", "ab", "-", "-a-b-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.text);
    EXPECT_EQ(Regex(c.pattern).replacingAll(c.text, c.replacementTemplate), c.expected);
  }
}

TEST(Regex, TemplateNamingAMissingGroupFails) {
  const Regex regex("(a)");
  EXPECT_THROW(regex.replacingAll("a", "$2"), RegexError);
  try {
    regex.replacingAll("a", "$2");
  } catch (const RegexError& error) {
    EXPECT_THAT(error.what(), HasSubstr("\"$2\""));
  }
}

TEST(Regex, EscapedTextMatchesAndInsertsOnlyItself) {
  for (const std::string literal :
       {"a.b*c", "(x)[y]{z}", R"($^|?+\)", "price: $5.00 (approx.)", "é.ü", "1+1=2", "#-&~", "\\1"}) {
    SCOPED_TRACE(literal);
    const Regex regex(Regex::escapedPattern(literal));
    const std::string haystack = "<" + literal + ">";
    const auto match = regex.firstMatch(haystack);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->whole(), (RegexGroup{1, 1 + literal.size(), literal}));
    EXPECT_EQ(regex.replacingAll(haystack, Regex::escapedTemplate(literal + "$1\\")),
              "<" + literal + "$1\\>");
  }
  EXPECT_FALSE(Regex(Regex::escapedPattern("a.b")).firstMatch("axb"));
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
  const Regex regex(R"((\d+)€)");
  const std::string text = "1€ 22€ 333€ 4444€";
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const auto matches = regex.allMatches(text);
        if (matches.size() != 4 || matches[3].group(1) != "4444") ++failures[t];
        if (regex.replacingAll(text, "$1") != "1 22 333 4444") ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace tessary::text
