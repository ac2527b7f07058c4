#include "Transcription/Rolling/RollingSentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RollingTestSupport.h"
#include "Transcription/Rolling/RollingLock.h"

namespace tessary {
namespace {

using rolling_test::live;
using rolling_test::words;

struct WordCase {
  std::string word;
  bool expected;
};

TEST(RollingSentences, EndsSentenceAtTerminalMarksButNotAbbreviationsOrInitials) {
  const std::vector<WordCase> cases = {
      {"Hello.", true},    {"really?", true},     {"wow!", true},
      {"A?", true},        {"said.\u201D", true},  // closing quote after the full stop
      {"(aside.)", true},  {"end.'\"", true},      // several closers
      {"it.\u2019", true}, {"[done!]", true},     {"Dr.", false},
      {"etc.", false},     {"DR.", false},  // the key is lowercased
      {"\"Mr.\"", false},                   // closers around an abbreviation are trimmed
      {"e.g.)", false},    {"Dr.\u201D", false},  {"\u201CDr.", true},  // an opening quote is not trimmed
      {"approx.", false},  {"J.", false},                               // a single initial
      {"\u00C9.", false},                                               // an accented initial is a letter too
      {"\"J.\"", false},   {"3.", true},                                // a number is not an initial
      {"..", true},        {"3.5", false},        {"U.S", false},
      {"word", false},     {"wait.,", false},  // a comma is not a closer
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RollingSentences::endsSentence(c.word), c.expected) << "\u00AB" << c.word << "\u00BB";
  }
}

TEST(RollingSentences, ContinuesSentenceWhenTheFirstLetterOrNumberIsLowercase) {
  const std::vector<WordCase> cases = {
      {"world", true},
      {"\u201Cworld", true},     // opening quote skipped
      {"\u00E9t\u00E9", true},   // é
      {"e\u0301t\u00E9", true},  // é written with a combining accent
      {"World", false},
      {"\u201CWorld", false},
      {"42", false},
      {"\u0661", false},        // Arabic-Indic digit one
      {"\u4E16\u754C", false},  // an uncased letter
      {"...", false},
      {"", false},
      {"-x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RollingSentences::continuesSentence(c.word), c.expected) << "\u00AB" << c.word << "\u00BB";
  }
}

std::vector<std::vector<std::string>> splitTexts(const std::vector<std::string>& texts) {
  std::vector<std::vector<std::string>> out;
  for (const auto& sentence : RollingSentences::split(words(texts, 0, 0.3, false))) {
    out.emplace_back();
    for (const auto& w : sentence) out.back().push_back(w.text);
  }
  return out;
}

TEST(RollingSentences, SplitClosesSentencesUnlessTheNextWordCarriesOn) {
  using Sentences = std::vector<std::vector<std::string>>;
  EXPECT_EQ(splitTexts({"Hello.", "world"}), (Sentences{{"Hello.", "world"}}));
  EXPECT_EQ(splitTexts({"Hello.", "World"}), (Sentences{{"Hello."}, {"World"}}));
  EXPECT_EQ(splitTexts({"Hello.", "42"}), (Sentences{{"Hello."}, {"42"}}));
  EXPECT_EQ(splitTexts({"Hello.", "\u201CWorld"}), (Sentences{{"Hello."}, {"\u201CWorld"}}));
  EXPECT_EQ(splitTexts({"one.", "Two"}), (Sentences{{"one."}, {"Two"}}));
  EXPECT_EQ(splitTexts({"one.", "two"}), (Sentences{{"one.", "two"}}));  // lowercase carries on
  EXPECT_EQ(splitTexts({"one", "two"}), (Sentences{{"one", "two"}}));
  EXPECT_EQ(splitTexts({}), Sentences{});
  EXPECT_EQ(splitTexts({"Ask", "Dr.", "Smith.", "He", "knows!", "Really?"}),
            (Sentences{{"Ask", "Dr.", "Smith."}, {"He", "knows!"}, {"Really?"}}));
}

TEST(RollingSentences, SplitKeepsEveryWordInOrder) {
  const auto input = words({"A", "b.", "C.", "d", "e"}, 1.0, 0.2, true);
  std::vector<RollingWord> rejoined;
  for (const auto& sentence : RollingSentences::split(input)) {
    EXPECT_FALSE(sentence.empty());
    rejoined.insert(rejoined.end(), sentence.begin(), sentence.end());
  }
  EXPECT_EQ(rejoined, input);
}

TEST(RollingSentences, JoinPutsOneSpaceBetweenTexts) {
  EXPECT_EQ(RollingSentences::join(words({"Hello,", " odd", "world."}, 0, 0.1, false)), "Hello,  odd world.");
  EXPECT_EQ(RollingSentences::join({}), "");
}

TEST(RollingSentences, SentenceBoundaryIsTheLatestEndBeforeTheLastWord) {
  struct Case {
    std::vector<RollingWord> live;
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{live("Done.", 0, 0.5)}, std::nullopt},
      {{live("Done.", 0, 0.5), live("Next", 0.6, 0.9)}, 0.5},
      {{live("Hi", 0, 0.3), live("there.", 0.4, 0.8)}, std::nullopt},  // the last word may still change
      {{live("One.", 0, 0.4), live("Two.", 0.5, 0.9), live("three", 1.0, 1.3)}, 0.9},
      {{live("Done.", 0, 0.5), live("next", 0.6, 0.9)}, 0.5},  // no continuation rule here
      {{live("Dr.", 0, 0.4), live("Who", 0.5, 0.9)}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(RollingLock::sentenceBoundary(cases[i].live), cases[i].expected) << "case " << i;
  }
}

}  // namespace
}  // namespace tessary
