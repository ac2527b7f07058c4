#include "Modes/Clinical/PlanThreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FactPrinting.h"
#include "Modes/Clinical/Format.h"
#include "Modes/Clinical/SectionPrompts.h"

namespace tessary::ClinicalNotePrompts {
namespace {

using enum EvidenceKind;

PlanItem item(std::int64_t turn, const std::string& speaker, EvidenceKind kind, const std::string& text,
              const std::string& quote) {
  return {{turn, kind, text, quote, "raw"}, turn, speaker};
}

TEST(PlanThreadsTest, ACounterProposalAndItsAcceptanceBecomeTwoPlanLines) {
  const auto result = planThreads({
      item(4, "Speaker A", proposal, "later: Speaker B to send it by Friday", "Could you send it by Friday?"),
      item(5, "Speaker B", reply, "turned down T4: sending it by Friday", "I'd rather do Monday."),
      item(5, "Speaker B", proposal, "later: Speaker B to send it on Monday", "I'd rather do Monday."),
      item(6, "Speaker A", reply, "accepted T5: sending it on Monday", "Monday then."),
  });
  EXPECT_EQ(
      result.planLines,
      (std::vector<PlanLine>{
          {"- Proposal by Speaker A (T4): in their words: \"Could you send it by Friday?\" (in short: "
           "Speaker B "
           "to send it by Friday) Answers: Speaker B turned it down (T5): \"I'd rather do Monday.\".",
           true},
          {"- Proposal by Speaker B (T5): in their words: \"I'd rather do Monday.\" (in short: Speaker B to "
           "send it on Monday) Answers: Speaker A agreed to it (T6): \"Monday then.\".",
           true},
      }));
  EXPECT_TRUE(result.techniqueEntries.empty());
  EXPECT_TRUE(result.reportedEntries.empty());
}

TEST(PlanThreadsTest, ATurnDownWithoutAProposalLineKeepsTheCounterProposalText) {
  const auto result = planThreads({
      item(4, "A", proposal, "later: B to send it by Friday", "Could you send it by Friday?"),
      item(5, "B", reply, "turned down T4", "I'd rather do Monday."),
  });
  ASSERT_EQ(result.planLines.size(), 2u);
  EXPECT_EQ(
      result.planLines[1],
      (PlanLine{"- Asked for instead by B (T5), turning down the proposal before: \"I'd rather do Monday.\" "
                "Answers: none recorded.",
                true}));
}

TEST(PlanThreadsTest, AReplyFindsItsProposalByReferenceOrByNearness) {
  struct Case {
    const char* name;
    std::vector<PlanItem> items;
    std::size_t answeredThread;  // index among the plan lines, or npos for a reported entry
  };
  const auto proposalAt = [](std::int64_t turn, const char* speaker) {
    return item(turn, speaker, proposal, "later: walk at home", "Walk at home.");
  };
  const auto replyAt = [](std::int64_t turn, const char* text) {
    return item(turn, "B", reply, text, "Okay.");
  };
  const Case cases[] = {
      {"nearest within three turns", {proposalAt(17, "A"), replyAt(20, "agreed")}, 0},
      {"four turns back is too far", {proposalAt(16, "A"), replyAt(20, "agreed")}, std::string::npos},
      {"a later proposal qualifies", {proposalAt(25, "A"), replyAt(20, "agreed")}, 0},
      {"the latest of several", {proposalAt(17, "A"), proposalAt(18, "A"), replyAt(20, "agreed")}, 1},
      {"own proposals are not answered", {proposalAt(19, "B"), replyAt(20, "agreed")}, std::string::npos},
      {"a reference reaches further back",
       {proposalAt(2, "A"), proposalAt(19, "A"), replyAt(20, "accepted T2")},
       0},
      {"a reference to a later turn is ignored",
       {proposalAt(19, "A"), proposalAt(30, "A"), replyAt(20, "accepted T30")},
       1},
      {"an unreadable reference is ignored",
       {proposalAt(18, "A"), replyAt(20, "accepted T99999999999999999999")},
       0},
  };
  for (const auto& [name, items, answered] : cases) {
    SCOPED_TRACE(name);
    const auto result = planThreads(items);
    for (std::size_t i = 0; i < result.planLines.size(); ++i) {
      const bool hasAnswer = result.planLines[i].line.ends_with("Answers: B agreed to it (T20): \"Okay.\".");
      EXPECT_EQ(hasAnswer, i == answered) << result.planLines[i].line;
    }
    if (answered == std::string::npos) {
      EXPECT_EQ(result.reportedEntries,
                (std::vector<RecordEntry>{{20, "- B (reported, T20): " + items.back().fact.fact +
                                                   " \u2014 their words: \"Okay.\""}}));
    } else {
      EXPECT_TRUE(result.reportedEntries.empty());
    }
  }
}

TEST(PlanThreadsTest, AnAnswerThatProposesSomethingNewOpensAThread) {
  const auto lineCount = [](const char* quote) {
    return planThreads({item(4, "A", proposal, "later: walk daily", "Could you walk daily?"),
                        item(5, "B", reply, "accepted T4", quote)})
        .planLines.size();
  };
  EXPECT_EQ(lineCount("Okay."), 1u);
  EXPECT_EQ(lineCount("Sure. I'll also email you the worksheet."), 2u);
  EXPECT_EQ(lineCount("Yes. I'll walk daily."), 1u);

  const auto result =
      planThreads({item(4, "A", proposal, "later: fill in the worksheet", "Fill in the worksheet."),
                   item(5, "B", reply, "accepted T4", "Yes. I'll bring the worksheet.")});
  EXPECT_EQ(result.planLines.size(), 1u);

  const auto opened =
      planThreads({item(4, "A", proposal, "later: walk daily", "Could you walk daily?"),
                   item(5, "B", reply, "accepted T4", "Sure. I'll also email you the worksheet.")});
  ASSERT_EQ(opened.planLines.size(), 2u);
  EXPECT_EQ(
      opened.planLines[1],
      (PlanLine{
          "- Also proposed by B (T5), in the same turn as their answer: \"Sure. I'll also email you the "
          "worksheet.\" Answers: none recorded.",
          true}));
}

TEST(PlanThreadsTest, AProposalForNowIsATechniqueEvenWhenAnswered) {
  const auto result =
      planThreads({item(7, "A", proposal, "now: breathing exercise", "Let's try it right now."),
                   item(8, "B", reply, "accepted T7", "Okay.")});
  EXPECT_TRUE(result.planLines.empty());
  EXPECT_EQ(
      result.techniqueEntries,
      (std::vector<RecordEntry>{
          {7, "- A (technique, T7): breathing exercise \u2014 their words: \"Let's try it right now.\""}}));
}

TEST(PlanThreadsTest, ALineIsAStepForLaterOnlyByItsFlagOrAPlanCue) {
  const auto flagOf = [](const char* text, const char* quote) {
    const auto result = planThreads({item(3, "A", proposal, text, quote)});
    return result.planLines.at(0).isStepForLater;
  };
  EXPECT_FALSE(flagOf("keep things as they are", "Let's keep things as they are."));
  EXPECT_TRUE(flagOf("later: keep things as they are", "Let's keep things as they are."));
  EXPECT_TRUE(flagOf("keep the dose", "Let's keep the medication as it is."));
  EXPECT_TRUE(flagOf("walk", "Walk every morning."));
}

TEST(FactsBlockTest, ListsEntriesByTurnOrNone) {
  EXPECT_EQ(factsBlock(soap(), "Objective", {}), "Facts for ## Objective:\n(none)");
  EXPECT_EQ(factsBlock(soap(), "Plan", {}),
            "Facts for ## Plan (each proposal with the answers it got; a speaker agreed to a step only if an "
            "answer "
            "shows them accepting it):\n(none)");
  EXPECT_EQ(factsBlock(dap(), "Data",
                       {{9, "- nine"}, {2, "- two"}, {9, "- nine again"}, {kPlanLineTurn, "- plan"}}),
            "Facts for ## Data:\n- two\n- nine\n- nine again\n- plan");
}

TEST(SectionPromptTest, NamesThePartOnlyWhenThereAreSeveral) {
  const std::string opening =
      "This record is not the transcript. It lists the facts of one long session that belong under ## "
      "Response, "
      "taken from its transcript in order, each with the speaker's label, its kind and turn number, what it "
      "means, and the speaker's exact words. Write ONLY the ## Response section of the note, starting with "
      "the "
      "line \"## Response\": cover every fact that matters clinically, combine facts that say the same thing "
      "into "
      "one point, keep the speaker's exact words for every negation and doubt, and add nothing these facts "
      "do not "
      "contain. If there are no facts, write \"Not discussed.\" under the heading.";
  const std::vector<RecordEntry> entries{{3, "- B (response, T3): calmer"}};
  EXPECT_EQ(sectionPrompt(0, 1, "Response", entries, birp()),
            (SectionPrompt{"Response", opening + "\n\nFacts for ## Response:\n- B (response, T3): calmer"}));
  EXPECT_EQ(sectionPrompt(1, 3, "Response", entries, birp()).prompt,
            opening +
                " These are part 2 of 3 of its facts: write the points for these facts only.\n\n"
                "Facts for ## Response:\n- B (response, T3): calmer");
}

}  // namespace
}  // namespace tessary::ClinicalNotePrompts
