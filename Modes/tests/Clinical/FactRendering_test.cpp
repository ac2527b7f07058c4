#include "Modes/Clinical/FactRendering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FactPrinting.h"

namespace tessary::ClinicalNotePrompts {
namespace {

using enum EvidenceKind;

EvidenceFact fact(std::optional<std::int64_t> turn, EvidenceKind kind, std::string text,
                  std::string quote = "") {
  return {turn, kind, std::move(text), std::move(quote), "raw line"};
}

TEST(IntentionsAsProposalsTest, OnlyAReportedFirstPersonIntentionBecomesAProposal) {
  struct Case {
    EvidenceFact input;
    bool becomesProposal;
  };
  const Case cases[] = {
      {fact(3, reported, "plans to call her sister", "I'll call my sister tonight."), true},
      {fact(3, reported, "plans to call her sister", "I\u2019ll call my sister tonight."), true},
      {fact(3, reported, "Is GOING TO rest", "We'll see, I am going to rest."), true},
      {fact(3, reported, "plans to call her sister", "I'll be honest, I might call her."), false},
      {fact(3, reported, "called her sister", "I'll call my sister tonight."), false},  // no intention word
      {fact(3, reported, "plans to call her sister", "My sister will call."), false},   // not first person
      {fact(3, observed, "plans to call her sister", "I'll call my sister tonight."), false},
  };
  for (const auto& [input, becomesProposal] : cases) {
    SCOPED_TRACE(input.quote);
    const auto result = intentionsAsProposals({input});
    ASSERT_EQ(result.size(), 1u);
    if (becomesProposal) {
      EXPECT_EQ(result[0],
                (EvidenceFact{input.turn, proposal, "later: " + input.fact, input.quote, input.raw}));
    } else {
      EXPECT_EQ(result[0], input);
    }
  }
}

class ResponsesAfterTechniquesTest : public ::testing::Test {
 protected:
  TurnTable table = TurnTable::build(
      {"[T10] Client: ok\n[T11] Clinician: Breathe in for four.\n[T12] Client: That felt calmer.\n"
       "[T13] Clinician: Let's try it right now.\n[T14] Client: Better.\n[T20] Breathe in.\n[T21] Client: "
       "ok\n"
       "[T30] Clinician: Breathe.\n[T31] Clinician: I feel calmer."});

  EvidenceKind kindOf(const std::vector<EvidenceFact>& facts, std::size_t index) {
    return *responsesAfterTechniques(facts, table)[index].kind;
  }
};

TEST_F(ResponsesAfterTechniquesTest, AReportByTheOtherSpeakerRightAfterATechniqueIsAResponse) {
  EXPECT_EQ(kindOf({fact(11, technique, "breathing"), fact(12, reported, "felt calmer")}, 1), response);
  // A proposal offered for right now counts as a technique.
  EXPECT_EQ(
      kindOf({fact(13, proposal, "try it", "Let's try it right now."), fact(14, reported, "better")}, 1),
      response);
  EXPECT_EQ(kindOf({fact(13, proposal, "now: try it"), fact(14, reported, "better")}, 1), response);
}

TEST_F(ResponsesAfterTechniquesTest, OtherReportsStayReported) {
  // Turn 12 itself also holds a technique.
  EXPECT_EQ(kindOf({fact(11, technique, "a"), fact(12, technique, "b"), fact(12, reported, "c")}, 2),
            reported);
  // The technique turn has no speaker label.
  EXPECT_EQ(kindOf({fact(20, technique, "a"), fact(21, reported, "b")}, 1), reported);
  // Both turns carry the same label.
  EXPECT_EQ(kindOf({fact(30, technique, "a"), fact(31, reported, "b")}, 1), reported);
  // Not right after.
  EXPECT_EQ(kindOf({fact(11, technique, "a"), fact(14, reported, "b")}, 1), reported);
  // A proposal for later is no technique.
  EXPECT_EQ(
      kindOf({fact(13, proposal, "later: try it", "Let's try it right now."), fact(14, reported, "b")}, 1),
      reported);
}

TEST(ProposalTimingTest, ReadsThePrefixOrTheQuote) {
  struct Case {
    EvidenceFact input;
    bool now;
    std::string step;
  };
  const Case cases[] = {
      {fact(1, proposal, "now: breathing exercise"), true, "breathing exercise"},
      {fact(1, proposal, " \tNOW:\t breathing exercise "), true, "breathing exercise"},
      {fact(1, proposal, "Later:  walk daily\t"), false, "walk daily"},
      {fact(1, proposal, " try it ", "Let's try it right now"), true, " try it "},
      {fact(1, proposal, "try it", "Let's try it right now, and again this week"), false, "try it"},
      {fact(1, proposal, "walk", "Walk daily."), false, "walk"},
  };
  for (const auto& [input, now, step] : cases) {
    SCOPED_TRACE(input.fact);
    const auto timing = proposalTiming(input);
    EXPECT_EQ(timing.now, now);
    EXPECT_EQ(timing.step, (EvidenceFact{input.turn, input.kind, step, input.quote, input.raw}));
  }
}

TEST(ReplyAnswerTest, TheFirstRuleThatAppliesGivesTheAnswer) {
  struct Case {
    const char* fact;
    const char* quote;
    const char* answer;
  };
  const Case cases[] = {
      {"accepted T5: walking", "I'd rather not", "agreed to it"},   // 1 before 7
      {"Turned down T4", "Okay", "turned it down"},                 // 2 before 9
      {"undecided T4, accepted later", "", "did not decide"},       // 3 before 5
      {"not sure about accepting", "", "did not decide"},           // 4 before 5
      {"agrees to the plan", "I can't", "agreed to it"},            // 5 before 7
      {"declined the referral", "", "turned it down"},              // 6
      {"returned the form", "", "turned it down"},                  // 6: plain substring "turn"
      {"said so", "I\u2019d rather do Monday.", "turned it down"},  // 7, curly apostrophe
      {"said so", "Maybe, I don't know", "did not decide"},         // 8
      {"said so", "I'll think about it, okay?", "did not decide"},  // 8 before 9
      {"said so", "Okay.", "agreed to it"},                         // 9
      {"said so", "Monday it is.", "agreed to it"},                 // 9: " it is."
      {"answered the question", "Around noon.", "answered"},        // 10
  };
  for (const auto& [factText, quote, answer] : cases) {
    SCOPED_TRACE(factText);
    EXPECT_EQ(replyAnswer(fact(5, reply, factText, quote)), answer);
  }
}

TEST(FactWithQuoteTest, QuotesTheSpeakerAndKeepsADoubtTheFactLost) {
  struct Case {
    EvidenceFact input;
    bool dropsDoubt;
    std::string rendered;
  };
  const Case cases[] = {
      {fact(1, reported, "denies it", "I don't think so, maybe"), true,
       "their words, to be quoted exactly: \"I don't think so, maybe\""},
      {fact(1, reported, "does not think so, maybe", "I don't think so, maybe"), false,
       "does not think so, maybe \u2014 their words, to be quoted exactly: \"I don't think so, maybe\""},
      {fact(1, reported, "unsure about the dose", "I\u2019m not sure about it"), false,
       "unsure about the dose \u2014 their words, to be quoted exactly: \"I\u2019m not sure about it\""},
      {fact(1, reported, "is sure", "I guess so"), true, "their words, to be quoted exactly: \"I guess so\""},
      {fact(1, reported, "sleeps well", "I sleep well."), false,
       "sleeps well \u2014 their words: \"I sleep well.\""},
      {fact(6, reply, "accepted T5: walking daily", "Okay."), false,
       "accepted: walking daily \u2014 their words: \"Okay.\""},
      {fact(6, reply, "Turned down  t12 because of work", ""), false, "Turned down because of work"},
      {fact(6, reply, "undecided T4", ""), false, "undecided"},
      {fact(6, reply, "accepted T5x", ""), false, "accepted T5x"},
  };
  for (const auto& [input, drops, rendered] : cases) {
    SCOPED_TRACE(input.fact);
    EXPECT_EQ(dropsDoubt(input), drops);
    EXPECT_EQ(factWithQuote(input), rendered);
  }
}

TEST(ProposalWithQuoteTest, LeadsWithTheSpeakersWords) {
  EXPECT_EQ(proposalWithQuote(fact(4, proposal, "walk daily", "Let's walk daily.")),
            "in their words: \"Let's walk daily.\" (in short: walk daily)");
  EXPECT_EQ(proposalWithQuote(fact(4, proposal, "try the stretches", "Maybe I'll try the stretches")),
            "in their words, to be quoted exactly with the doubt: \"Maybe I'll try the stretches\"");
  EXPECT_EQ(proposalWithQuote(fact(4, proposal, "maybe try the stretches", "Maybe I'll try the stretches")),
            "in their words, to be quoted exactly with the doubt: \"Maybe I'll try the stretches\" (in "
            "short: maybe "
            "try the stretches)");
  EXPECT_EQ(proposalWithQuote(fact(4, proposal, "walk daily")), "walk daily");
}

TEST(KeyWordsTest, KeepsLongWordsThatAreNotStopWords) {
  EXPECT_EQ(keyWords("I'll also EMAIL you the worksheet, okay? Then there\u2019s more."),
            (std::set<std::string>{"also", "email", "worksheet", "there's"}));
}

TEST(ProposesSomethingElseTest, ALaterSentenceWithACueAndNewKeyWords) {
  struct Case {
    const char* quote;
    const char* threadWords;
    bool expected;
  };
  const Case cases[] = {
      {"Okay.", "walk daily", false},
      {"Okay", "walk daily", false},
      {"Sure. I'll also email you the worksheet.", "walk daily", true},
      {"Yes. I'll bring the worksheet.", "fill in the worksheet", false},
      {"Okay. I'll do it.", "walk daily", true},
      {"I'll email you. Okay.", "walk daily", false},  // the cue is in the first sentence only
      {"Fine! Next week we could meet.", "walk daily", true},
      {"Fine? And let's walk.", "walk daily", false},
  };
  for (const auto& [quote, words, expected] : cases) {
    EXPECT_EQ(proposesSomethingElse(quote, words), expected) << quote;
  }
}

}  // namespace
}  // namespace tessary::ClinicalNotePrompts
