#include "Pipelines/Content/RecordChunking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pipelines/Content/WordCounts.h"

namespace tessary::longrecord {
namespace {

// "w1 w2 … wn" with a distinct word per position, so cuts are visible.
std::string words(int count, const std::string& stem = "w", int from = 1) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += stem + std::to_string(from + i);
  }
  return text;
}

// Speaker blocks of `perBlock` words separated by blank lines.
std::string meetingTranscript(int blocks, int perBlock) {
  std::string text;
  for (int b = 0; b < blocks; ++b) {
    if (b > 0) text += "\n\n";
    text += "S" + std::to_string(b % 3) + ": " + words(perBlock - 1, "b" + std::to_string(b) + "_");
  }
  return text;
}

TEST(WordCountsTest, WhitespaceAndSpaceWordsDifferOnLineFeedsAndTabs) {
  EXPECT_EQ(whitespaceWordCount("a b\nc\td  "), 4);
  EXPECT_EQ(spaceWordCount("a b\nc\td  "), 2);
  EXPECT_EQ(whitespaceWordCount(" \n\t"), 0);
  EXPECT_EQ(spaceWordCount(""), 0);
}

TEST(WordCountsTest, WholeDecimalsAcceptOnlyASignAndDigits) {
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"8500", 8500},
      {"+12", 12},
      {"-3", -3},
      {"0", 0},
      {"", std::nullopt},
      {"+", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"1e3", std::nullopt},
      {"12.0", std::nullopt},
      {"+-1", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWholeDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ChunkLinesTest, PacksWholeSpeakerBlocksUpToTheLimit) {
  // 30 blocks of 300 words: 9000 words. 13 blocks make 3900; a 14th would pass 4000.
  const std::string transcript = meetingTranscript(30, 300);
  const auto windows = chunkLines(transcript, 4000);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(whitespaceWordCount(windows[0]), 3900);
  EXPECT_EQ(whitespaceWordCount(windows[1]), 3900);
  EXPECT_EQ(whitespaceWordCount(windows[2]), 1200);
  // Nothing is lost or reordered: the windows rejoin into the transcript.
  EXPECT_EQ(windows[0] + "\n" + windows[1] + "\n" + windows[2], transcript);
  // The blank line after the 13th block still fitted, so it closes the first window.
  EXPECT_TRUE(windows[0].ends_with("\n"));
  EXPECT_TRUE(windows[1].starts_with("S1: "));
}

TEST(ChunkLinesTest, NeverCutsALine) {
  const std::string block = "Ana: " + words(4999);
  const auto windows = chunkLines(block, 4000);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0], block);
  EXPECT_EQ(chunkLines("", 10), std::vector<std::string>{""});
}

TEST(ChunkTurnsTest, CutsALongTurnAtSentenceEndsRepeatingItsLabel) {
  // 50 sentences of 100 words: 5000 words in one turn.
  std::string turn = "Ana:";
  for (int s = 0; s < 50; ++s) turn += " " + words(99, "s" + std::to_string(s) + "_") + " end.";
  const auto windows = chunkTurns(turn, 4000);
  ASSERT_EQ(windows.size(), 2u);
  std::int64_t total = 0;
  for (const auto& window : windows) {
    EXPECT_LE(spaceWordCount(window), 4000);
    for (const auto line : splitLines(window)) EXPECT_TRUE(line.starts_with("Ana: ")) << line.substr(0, 40);
    total += spaceWordCount(window);
  }
  // Budget 3999 words per piece after the label: 39 whole sentences, then the rest.
  EXPECT_EQ(spaceWordCount(windows[0]), 3901);
  EXPECT_EQ(total, 5000 + 2);  // each piece carries the label
  EXPECT_TRUE(windows[0].ends_with("end."));
}

TEST(ChunkTurnsTest, SlicesASentenceLongerThanTheBudget) {
  const auto windows = chunkTurns("Ana: " + words(9) + ".", 5);
  // Budget 4 after the label: slices of 4, 4 and 1 words, each a window.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0], "Ana: w1 w2 w3 w4");
  EXPECT_EQ(windows[1], "Ana: w5 w6 w7 w8");
  EXPECT_EQ(windows[2], "Ana: w9.");
}

TEST(ChunkTurnsTest, LimitBelowOneCountsAsOneAndBlankTextsGiveNoWindow) {
  EXPECT_EQ(chunkTurns("a b\n\n  \nc", 0), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(chunkTurns(" \n\t\n", 10).empty());
  EXPECT_EQ(chunkTurns("  x y  \n z ", 10), std::vector<std::string>{"x y\nz"});
}

TEST(ChunkTurnsTest, ALineWhoseLabelIsNotASpeakerIsSplitWithoutPrefix) {
  const std::string longLabel(41, 'L');
  const auto windows = chunkTurns(longLabel + ": one two. three four.", 3);
  EXPECT_EQ(windows, (std::vector<std::string>{longLabel + ": one two.", "three four."}));
  // "?:" does not end a sentence, so the first sentence is sliced by the budget.
  const auto asked = chunkTurns("Why me?: one two. three four.", 3);
  EXPECT_EQ(asked, (std::vector<std::string>{"Why me?: one", "two.\nthree four."}));
}

TEST(SplitSpeakerLabelTest, AcceptsShortPlainLabelsOnly) {
  const struct {
    std::string line;
    std::optional<std::string> label;
    std::string text;
  } cases[] = {
      {"Ana: hello: there", "Ana", "hello: there"},
      {"[T3] Dr Lee: fine", "[T3] Dr Lee", "fine"},
      {std::string(40, 'x') + ": t", std::string(40, 'x'), "t"},
      {std::string(41, 'x') + ": t", std::nullopt, std::string(41, 'x') + ": t"},
      {": nothing before", std::nullopt, ": nothing before"},
      {"Dr. Lee: hi", std::nullopt, "Dr. Lee: hi"},
      {"He said \u201Cno\u201D: ok", std::nullopt, "He said \u201Cno\u201D: ok"},
      {"Wow!: ok", std::nullopt, "Wow!: ok"},
      {"Time:10", std::nullopt, "Time:10"},
  };
  for (const auto& c : cases) {
    const auto split = splitSpeakerLabel(c.line);
    EXPECT_EQ(split.label, c.label) << c.line;
    EXPECT_EQ(split.text, c.text) << c.line;
  }
}

TEST(SplitSentencesTest, EndsAtMarksFollowedByASpaceOrTheEnd) {
  const struct {
    std::string text;
    std::vector<std::string> sentences;
  } cases[] = {
      {"It costs 3.50 today. Fine", {"It costs 3.50 today.", "Fine"}},
      {"He said \u201Cstop.\u201D Then left.", {"He said \u201Cstop.\u201D", "Then left."}},
      {"Wait\u2026 what?! (Yes.) ok", {"Wait\u2026", "what?!", "(Yes.)", "ok"}},
      {"e.g.x and v2.0", {"e.g.x and v2.0"}},
      {"  One.   Two.  ", {"One.", "Two."}},
      {"Line one.\nLine two.", {"Line one.\nLine two."}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSentences(c.text), c.sentences) << c.text;
}

TEST(LeadTextTest, TakesTheLastLinesThatFitOrShortensALongLastTurn) {
  const std::string window = "A: one two\n\nB: three four five\n   \nC: six";
  EXPECT_EQ(leadText(window, 6), "B: three four five\nC: six");
  EXPECT_EQ(leadText(window, 5), "C: six");
  EXPECT_EQ(leadText(window, 2), "C: six");
  EXPECT_EQ(leadText(window, 0), "");
  EXPECT_EQ(leadText("  \n", 10), "");

  const std::string longTurn = "Dr Lee: " + words(400);
  EXPECT_EQ(leadText("A: hi\n" + longTurn, 150), "Dr Lee: \u2026 " + words(150, "w", 251));
  EXPECT_EQ(leadText("no label here " + words(10), 3), "w8 w9 w10");
}

TEST(CleanSectionTest, KeepsWhatBelongsUnderTheHeading) {
  const struct {
    std::string answer;
    std::string cleaned;
  } cases[] = {
      {"intro\n### Plan\n- call Friday\n- labs\n## Other\nx", "- call Friday\n- labs"},
      {"# PLAN #  \nbody", "body"},
      {"## Summary\nline one\n\n## Notes\nline two", "line one\n\nline two"},
      {"", "Not discussed."},
      {"## Plan\n## Other", "Not discussed."},
      {"   \n  ", "Not discussed."},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanSection(c.answer, "Plan"), c.cleaned) << c.answer;
}

}  // namespace
}  // namespace tessary::longrecord
