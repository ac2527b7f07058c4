#include "Modes/Clinical/EvidenceExtraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FactPrinting.h"
#include "Modes/Clinical/RuleTexts.h"

namespace tessary::ClinicalNotePrompts {
namespace {

using enum EvidenceKind;

TEST(NumberTurnsTest, NumbersNonBlankLinesTrimmed) {
  EXPECT_EQ(numberTurns("Speaker 1: Hi\n\n  Speaker 2: Hello  \n"),
            "[T1] Speaker 1: Hi\n[T2] Speaker 2: Hello");
  EXPECT_EQ(numberTurns(""), "");
  EXPECT_EQ(numberTurns(" \t\n\u00A0\nA: one"), "[T1] A: one");
}

TEST(EvidencePromptTest, OnePartPromptEndsWithTheTranscript) {
  const std::string prompt = evidencePrompt(1, 1, "[T1] A: hi", "ignored lead");
  EXPECT_EQ(
      prompt,
      "Below is the transcript of one session. List the facts in it that a clinician's note could need, in "
      "the order they occur. The note will be written from your list alone, so the list must keep "
      "everything the note needs and add nothing.\n\n" +
          std::string(evidenceRules) + "\n\nTranscript:\n[T1] A: hi");
}

TEST(EvidencePromptTest, LaterPartCarriesTheLeadOfThePartBefore) {
  EXPECT_EQ(
      evidencePrompt(2, 3, "[T9] B: ok", "[T8] A: so"),
      "Below is part 2 of 3 of the transcript of one long session. List the facts in THIS part that a "
      "clinician's note could need, in the order they occur. The note will be written from the lists for "
      "every part alone, so the list must keep everything the note needs and add nothing.\n\n" +
          std::string(evidenceRules) +
          "\n\nThe end of part 1, for context only. Its facts are already listed: list none of them again, "
          "but use it to understand what a line in part 2 answers or replies to.\n[T8] A: so"
          "\n\nTranscript part 2:\n[T9] B: ok");
  const std::string first = evidencePrompt(1, 3, "[T1] A: hi", "");
  EXPECT_EQ(first.find("The end of part"), std::string::npos);
  EXPECT_TRUE(first.ends_with(std::string(evidenceRules) + "\n\nTranscript part 1:\n[T1] A: hi"));
}

struct ParseCase {
  const char* line;
  EvidenceFact expected;
};

TEST(ParseEvidenceTest, ReadsEachLineIntoAFact) {
  const ParseCase cases[] = {
      {"- T4 | proposal | later: Speaker B to send it by Friday | \u201CCould you send it by Friday?\u201D",
       {4, proposal, "later: Speaker B to send it by Friday", "Could you send it by Friday?",
        "T4 | proposal | later: Speaker B to send it by Friday | \u201CCould you send it by Friday?\u201D"}},
      {"T5 | Reply | accepted T4: sending it by Friday | \"Okay.\"",
       {5, reply, "accepted T4: sending it by Friday", "Okay.",
        "T5 | Reply | accepted T4: sending it by Friday | \"Okay.\""}},
      {"T6 | other | greeting | Hi | there",
       {6, other, "greeting", "Hi | there", "T6 | other | greeting | Hi | there"}},
      {"Nothing else was discussed.",
       {std::nullopt, std::nullopt, "Nothing else was discussed.", "", "Nothing else was discussed."}},
      {"T7 | musing | something", {7, std::nullopt, "something", "", "T7 | musing | something"}},
      {"  - * \u2022 t12 | observed | speaks slowly |  \"I'm fine\"  ",
       {12, observed, "speaks slowly", "I'm fine", "t12 | observed | speaks slowly |  \"I'm fine\""}},
      {"[T12] | reported | x | ", {12, reported, "x", "", "[T12] | reported | x |"}},
      {"Turn 12 | reported | x", {12, reported, "x", "", "Turn 12 | reported | x"}},
      {"12 | reported | x", {std::nullopt, reported, "x", "", "12 | reported | x"}},
      {"T | reported | x", {std::nullopt, reported, "x", "", "T | reported | x"}},
      {"T\u00BD | reported | x", {std::nullopt, reported, "x", "", "T\u00BD | reported | x"}},
      {"T\u0661\u0662 | reported | x", {std::nullopt, reported, "x", "", "T\u0661\u0662 | reported | x"}},
      {"T99999999999999999999 | reported | x",
       {std::nullopt, reported, "x", "", "T99999999999999999999 | reported | x"}},
      {"a || b", {std::nullopt, std::nullopt, "b", "", "a || b"}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    const auto facts = parseEvidence(line);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0], expected);
  }
}

TEST(ParseEvidenceTest, SkipsBlankAndMarkerOnlyLinesAndKeepsOrder) {
  const auto facts =
      parseEvidence("\n- \n  \nT1 | other | hi | \"Hi\"\r\n* \nT2 | question | how | \"How?\"\n");
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].turn, 1);
  EXPECT_EQ(facts[0].quote, "Hi");
  EXPECT_EQ(facts[1].kind, question);
}

TEST(TurnTableTest, ReadsSpeakerLabelsOnlyWhenTheyLookLikeLabels) {
  const std::string longLabel(41, 'x');
  const std::string fortyLabel(40, 'x');
  const auto table =
      TurnTable::build({"[T1] Speaker 2: fine\n[T2] Well. Yes: fine\n[T3] " + longLabel + ": text\n[T4] " +
                            fortyLabel + ": text\n[T5] no label here",
                        "ignored line\n[T] x\n[Tx] y\n[T6 missing bracket\n[T7] \u201CQ\u201D: said"});
  ASSERT_EQ(table.entries().size(), 6u);
  EXPECT_EQ(*table.find(1), (TurnEntry{"Speaker 2", "fine"}));
  EXPECT_EQ(*table.find(2), (TurnEntry{std::nullopt, "Well. Yes: fine"}));
  EXPECT_EQ(*table.find(3), (TurnEntry{std::nullopt, longLabel + ": text"}));
  EXPECT_EQ(*table.find(4), (TurnEntry{fortyLabel, "text"}));
  EXPECT_EQ(*table.find(5), (TurnEntry{std::nullopt, "no label here"}));
  EXPECT_EQ(*table.find(7), (TurnEntry{std::nullopt, "\u201CQ\u201D: said"}));
  EXPECT_EQ(table.find(6), nullptr);
}

TEST(TurnTableTest, JoinsATurnThatWasCutAcrossParts) {
  const auto table = TurnTable::build({"[T1] A: first half", "[T1] A: second half\n[T2] B: next"});
  EXPECT_EQ(*table.find(1), (TurnEntry{"A", "first half second half"}));
  EXPECT_EQ(*table.find(2), (TurnEntry{"B", "next"}));
}

TEST(NormalisedWordsTest, KeepsLettersNumbersAndApostrophes) {
  EXPECT_EQ(normalisedWords("I\u2019ll \u2014 maybe, \u201Clater\u201D"), "i'll maybe later");
  EXPECT_EQ(normalisedWords("  Caf\u00E9 at 10:30!! "), "caf\u00E9 at 10 30");
  EXPECT_EQ(normalisedWords("Cafe\u0301"), "cafe\u0301");  // a combining accent stays with its letter
  EXPECT_EQ(normalisedWords("..."), "");
}

EvidenceFact factAt(std::int64_t turn, const std::string& quote) {
  return {turn, reported, "x", quote, "raw"};
}

TEST(AnchorTurnsByQuoteTest, MovesAFactToTheNearestTurnHoldingItsQuote) {
  const auto table =
      TurnTable::build({"[T1] A: That sounds good to me.\n[T2] B: Hmm.\n[T8] A: Yes, that sounds good."
                        "\n[T9] B: I could try.\n[T10] A: That sounds good!\n[T20] A: Okay then."});
  const std::vector<EvidenceFact> facts{
      factAt(9, "That sounds good"),                          // not in T9; T8 and T10 tie, the earlier wins
      factAt(3, "\u201Cthat sounds good\u201D"),              // nearest is T1
      factAt(9, "Okay"),                                      // one word: not moved
      factAt(9, "I could try."),                              // already in its turn
      factAt(2, "Okay then, we are done for today I think"),  // only the first six words are found... not
                                                              // even those
      factAt(2, "Okay then."),
      {std::nullopt, reported, "x", "That sounds good", "raw"},
  };
  const auto anchored = anchorTurnsByQuote(facts, table);
  ASSERT_EQ(anchored.size(), facts.size());
  EXPECT_EQ(anchored[0].turn, 8);
  EXPECT_EQ(anchored[1].turn, 1);
  EXPECT_EQ(anchored[2].turn, 9);
  EXPECT_EQ(anchored[3].turn, 9);
  EXPECT_EQ(anchored[4].turn, 2);
  EXPECT_EQ(anchored[5].turn, 20);
  EXPECT_EQ(anchored[6].turn, std::nullopt);
  EXPECT_EQ(anchored[1].quote, facts[1].quote);  // only the turn changes
}

TEST(AnchorTurnsByQuoteTest, FallsBackToTheFirstSixWordsOfALongQuote) {
  const auto table = TurnTable::build({"[T1] A: We could try the breathing again next week\n[T5] B: no"});
  const auto anchored =
      anchorTurnsByQuote({factAt(5, "we could try the breathing again, and also walk daily")}, table);
  EXPECT_EQ(anchored[0].turn, 1);
}

TEST(WithoutTurnReferencesTest, RemovesParenthesisedTurnLists) {
  const std::pair<const char*, const char*> cases[] = {
      {"Client agreed to walk daily (T12, T14).", "Client agreed to walk daily."},
      {"A (T12) b", "A b"},
      {"A\t (T4 and T6)", "A"},
      {"A (T4\u2013T6) (T4-T6; T7)", "A"},
      {"keep (t12) (T12 ) (turn 12)", "keep (t12) (T12 ) (turn 12)"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(withoutTurnReferences(input), expected) << input;
}

}  // namespace
}  // namespace tessary::ClinicalNotePrompts
