#include "App/Memory/QuestionWords.h"

#include <gtest/gtest.h>

namespace tessary::memory {
namespace {

using Strings = std::vector<std::string>;

TEST(QuestionWords, TokensSplitAtEverythingButLettersMarksAndDigits) {
  EXPECT_EQ(questionTokens("What's the LATEST on Q3?"), (Strings{"what", "s", "the", "latest", "on", "q3"}));
  EXPECT_EQ(questionTokens("Café-au-lait"), (Strings{"café", "au", "lait"}));
  EXPECT_TRUE(questionTokens("").empty());
  EXPECT_TRUE(questionTokens("?!, --").empty());
}

TEST(QuestionWords, PhrasesNeedTheirWordsSideBySide) {
  struct Case {
    const char* phrase;
    const char* text;
    bool found;
  } cases[] = {
      {"last week", "what happened last week?", true},
      {"last week", "last, the week", false},
      {"last week", "last-week's notes", true},
      {"today", "Today's plan", true},
      {"today", "todays plan", false},
      {"a b c", "a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(containsPhrase(c.phrase, questionTokens(c.text)), c.found) << c.text;
}

TEST(QuestionWords, RecencyCues) {
  EXPECT_EQ(recencyCue("what's the most recent update").words, (std::set<std::string>{"most", "recent"}));
  EXPECT_EQ(recencyCue("the last call with Dana").words, (std::set<std::string>{"the", "last"}));
  EXPECT_FALSE(recencyCue("at last").found);
  EXPECT_FALSE(recencyCue("the lastest version").found);
  EXPECT_TRUE(recencyCue("LATEST").found);
}

TEST(QuestionWords, StrippingNeverLeavesNothing) {
  EXPECT_EQ(stripping("What did Dana say yesterday?", {"yesterday"}), "what did dana say");
  EXPECT_EQ(stripping("Yesterday?", {"yesterday"}), "Yesterday?");
  EXPECT_EQ(stripping("Keep IT, as is!", {}), "Keep IT, as is!");
}

TEST(QuestionWords, OriginalWordingIsAddedOnlyWhenItDiffersBeyondCase) {
  const std::string q = "what did dana say about the budget";
  EXPECT_EQ(withOriginalWording(q, "What did Dana say about the budget"), q);
  EXPECT_EQ(withOriginalWording(q, std::nullopt), q);
  EXPECT_EQ(withOriginalWording(q, ""), q);
  EXPECT_EQ(withOriginalWording(q, "and the budget?"),
            q + "\n(the same question, as originally worded: and the budget?)");
}

TEST(QuestionWords, FullTextQuery) {
  struct Case {
    const char* text;
    std::optional<std::string> expression;
  } cases[] = {
      {"What did we decide about the budget for Lisbon?", "decide OR budget OR lisbon"},
      {"Who's coming?", "coming"},
      {"what is it to me", std::nullopt},
      {"budget budget", "budget OR budget"},
      {"budget AND travel NOT hotels NEAR", "budget OR travel OR not OR hotels OR near"},
      {"réunion про", "réunion OR про"},
      {"\"budget\" OR col:x* ^y", "budget OR col"},
  };
  for (const auto& c : cases) EXPECT_EQ(ftsQuery(c.text), c.expression) << c.text;
}

}  // namespace
}  // namespace tessary::memory
