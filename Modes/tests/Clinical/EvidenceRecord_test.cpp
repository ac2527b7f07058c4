#include "Modes/Clinical/EvidenceRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FactPrinting.h"

namespace tessary::ClinicalNotePrompts {
namespace {

// A short scripted session read in two windows, with the model's lists for them.
class ScriptedSessionTest : public ::testing::Test {
 protected:
  const std::vector<std::string> windows{
      "[T1] Clinician: Hi, come in.\n"
      "[T2] Client: I have been sleeping badly since the last visit.\n"
      "[T3] Clinician: You look tired today.\n"
      "[T4] Clinician: Let's try a breathing exercise right now.\n"
      "[T5] Client: That felt calmer.",
      "[T6] Clinician: I think this is mild insomnia.\n"
      "[T7] Clinician: Could you keep a sleep diary this week?\n"
      "[T8] Client: Okay, I'll try.\n"
      "[T9] Client: The weather was nice.\n"
      "[T10] My chest feels tight.\n"
      "[T11] Bye now."};
  const std::vector<std::string> lists{
      "T1 | other | greeting | \"Hi, come in.\"\n"
      "T2 | reported | sleeping badly since the last visit | \"I have been sleeping badly since the last "
      "visit.\"\n"
      "T3 | observed | looks tired | \"You look tired today.\"\n"
      "T4 | technique | leads a breathing exercise | \"Let's try a breathing exercise right now.\"\n"
      "T5 | reported | felt calmer after the exercise | \"That felt calmer.\"",
      "- T3 | observed | Looks tired | \"You look tired\"\n"
      "- T6 | impression | mild insomnia | \"I think this is mild insomnia.\"\n"
      "- T7 | proposal | later: Client to keep a sleep diary this week | \"Could you keep a sleep diary this "
      "week?\"\n"
      "- T8 | reply | accepted T7: keeping a sleep diary | \"Okay, I'll try.\"\n"
      "- T10 | reported | chest feels tight | \"My chest feels tight.\"\n"
      "- T12 | reported | mentions a trip | \"We went away.\"\n"
      "- Client seemed relieved overall."};

  static constexpr const char* kSubjective[] = {
      "- Client (reported, T2): sleeping badly since the last visit \u2014 their words: \"I have been "
      "sleeping badly "
      "since the last visit.\"",
      "- Clinician (technique, T4): leads a breathing exercise \u2014 their words: \"Let's try a breathing "
      "exercise "
      "right now.\"",
      "- Client (response, T5): felt calmer after the exercise \u2014 their words: \"That felt calmer.\"",
      "- Unlabelled speaker (reported, T10): chest feels tight \u2014 their words: \"My chest feels "
      "tight.\""};
  static constexpr const char* kObserved =
      "- Clinician (observed, T3): looks tired \u2014 their words: \"You look tired today.\"";
  static constexpr const char* kImpression =
      "- Clinician (impression, T6): mild insomnia \u2014 their words: \"I think this is mild insomnia.\"";
  static constexpr const char* kPlan =
      "- Proposal by Clinician (T7): in their words: \"Could you keep a sleep diary this week?\" (in short: "
      "Client "
      "to keep a sleep diary this week) Answers: Client agreed to it (T8): \"Okay, I'll try.\".";
};

TEST_F(ScriptedSessionTest, TheRecordSortsEveryFactUnderItsSoapHeading) {
  const std::string expected =
      std::string(
          "This record is not the transcript. It lists the facts of one session, taken from its transcript "
          "in order "
          "and already sorted under the heading each one belongs to. Each fact gives the speaker's label, "
          "its kind "
          "and turn number, what it means, and the speaker's exact words. Write only what these facts state "
          "and "
          "add no detail they do not contain. Keep each fact under the heading it is listed for, and under a "
          "heading with no facts write \"Not discussed.\"") +
      "\n\nFacts for ## Subjective:\n" + kSubjective[0] + "\n" + kSubjective[1] + "\n" + kSubjective[2] +
      "\n" + kSubjective[3] + "\n\nFacts for ## Objective:\n" + kObserved + "\n\nFacts for ## Assessment:\n" +
      kImpression +
      "\n\nFacts for ## Plan (each proposal with the answers it got; a speaker agreed to a step only if an "
      "answer "
      "shows them accepting it):\n" +
      kPlan +
      "\n\nLines no sorted fact was listed for. Leave out questions, greetings and small talk; put anything "
      "else "
      "under the heading its kind belongs to:\n"
      "- T12 | reported | mentions a trip | \"We went away.\"\n"
      "- Client seemed relieved overall.\n"
      "- [T9] Client: The weather was nice.\n"
      "- [T11] Bye now.";
  EXPECT_EQ(evidenceRecord(soap(), windows, lists), expected);
}

TEST_F(ScriptedSessionTest, BirpPlacesTheSameFactsUnderItsOwnHeadings) {
  const auto build = buildEvidence(birp(), windows, lists, false);
  ASSERT_EQ(build.groups.size(), 4u);
  const auto lines = [&](const std::string& heading) {
    std::vector<std::string> result;
    for (const auto& entry : build.groups.at(heading)) result.push_back(entry.line);
    return result;
  };
  // In the order added; the blocks sort them by turn.
  EXPECT_EQ(lines("Behavior"),
            (std::vector<std::string>{
                "- Client (reported, T2): sleeping badly since the last visit \u2014 their words: "
                "\"I have been sleeping badly since the last visit.\"",
                kObserved, kImpression, kSubjective[3]}));
  EXPECT_EQ(lines("Intervention"), std::vector<std::string>{kSubjective[1]});
  EXPECT_EQ(lines("Response"), std::vector<std::string>{kSubjective[2]});
  EXPECT_EQ(build.groups.at("Plan"), (std::vector<RecordEntry>{{kPlanLineTurn, kPlan}}));
}

TEST_F(ScriptedSessionTest, SectionsGiveOnePromptPerHeadingInFormatOrder) {
  const auto sections = evidenceSections(dap(), windows, lists);
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].heading, "Data");
  EXPECT_EQ(sections[1].heading, "Assessment");
  EXPECT_EQ(sections[2].heading, "Plan");
  EXPECT_TRUE(sections[1].prompt.ends_with(std::string("\n\nFacts for ## Assessment:\n") + kImpression));
  EXPECT_TRUE(sections[2].prompt.ends_with(kPlan));
  EXPECT_EQ(sections[0].prompt.find("These are part"), std::string::npos);
  // The unsorted lines are the whole record's business only.
  for (const auto& section : sections) EXPECT_EQ(section.prompt.find("[T9]"), std::string::npos);
}

TEST(EvidenceBuildTest, PlanLinesWithoutAStepForLaterStayOutOfTheSections) {
  const std::vector<std::string> windows{"[T1] A: Let's keep things as they are.\n[T2] B: Fine."};
  const std::vector<std::string> lists{
      "T1 | proposal | keep things as they are | \"Let's keep things as they are.\"\n"
      "T2 | reply | accepted T1 | \"Fine.\""};
  const std::string planLine =
      "- Proposal by A (T1): in their words: \"Let's keep things as they are.\" (in short: keep things as "
      "they "
      "are) Answers: B agreed to it (T2): \"Fine.\".";
  EXPECT_EQ(buildEvidence(soap(), windows, lists, false).groups.at("Plan"),
            (std::vector<RecordEntry>{{kPlanLineTurn, planLine}}));
  EXPECT_FALSE(buildEvidence(soap(), windows, lists, true).groups.contains("Plan"));
  EXPECT_TRUE(evidenceSections(soap(), windows, lists).back().prompt.ends_with(":\n(none)"));
}

TEST(EvidenceBuildTest, PlanLinesFollowEveryTurnOfTheirHeading) {
  using enum EvidenceKind;
  // A format that files impressions with the plan, so the plan heading holds turn-sorted lines too.
  const Format format = Format::make("test", "TEST", "test note", {{"Notes", "n"}, {"Plan", "p"}},
                                     {{reported, "Notes"},
                                      {observed, "Notes"},
                                      {technique, "Notes"},
                                      {response, "Notes"},
                                      {impression, "Plan"},
                                      {proposal, "Plan"},
                                      {reply, "Plan"}});
  const std::vector<std::string> windows{"[T1] A: Call me next week.\n[T50] A: It looks like a sprain."};
  const std::vector<std::string> lists{
      "T1 | proposal | later: B to call next week | \"Call me next week.\"\n"
      "T50 | impression | sprain | \"It looks like a sprain.\""};
  const std::string record = evidenceRecord(format, windows, lists);
  EXPECT_TRUE(
      record.ends_with("\n\nFacts for ## Plan (each proposal with the answers it got; a speaker agreed to a "
                       "step only if an answer "
                       "shows them accepting it):\n"
                       "- A (impression, T50): sprain \u2014 their words: \"It looks like a sprain.\"\n"
                       "- Proposal by A (T1): in their words: \"Call me next week.\" (in short: B to call "
                       "next week) Answers: none "
                       "recorded."))
      << record;
  EXPECT_EQ(record.find("Lines no sorted fact"), std::string::npos);  // every turn covered
}

// The fact of a line of `words` words; "- A (reported, T1): " is four of them.
std::string lineOfWords(std::size_t words) {
  if (words <= 4) throw std::invalid_argument("a line has more than four words");
  std::string fact;
  for (std::size_t i = 0; i < words - 4; ++i) fact += i == 0 ? "w" : " w";
  return fact;
}

TEST(EvidenceSectionsTest, PacksEachHeadingsLinesIntoPartsByWordBudget) {
  const std::vector<std::string> windows{"[T1] A: a\n[T2] A: b\n[T3] A: c"};
  const auto partsOf = [&](const std::vector<std::size_t>& lineWords) {
    std::string list;
    for (std::size_t i = 0; i < lineWords.size(); ++i) {
      list += "T" + std::to_string(i + 1) + " | reported | " + lineOfWords(lineWords[i]) + "\n";
    }
    std::vector<std::string> subjective;
    for (const auto& section : evidenceSections(soap(), windows, {list}, sectionMaxWords)) {
      if (section.heading == "Subjective") subjective.push_back(section.prompt);
    }
    return subjective;
  };
  const auto threeThousands = partsOf({1000, 1000, 1000});
  ASSERT_EQ(threeThousands.size(), 2u);
  EXPECT_NE(threeThousands[0].find("These are part 1 of 2 of its facts"), std::string::npos);
  EXPECT_NE(threeThousands[0].find("(reported, T2)"), std::string::npos);
  EXPECT_NE(threeThousands[1].find("(reported, T3)"), std::string::npos);
  EXPECT_EQ(threeThousands[1].find("(reported, T2)"), std::string::npos);

  EXPECT_EQ(partsOf({3000}).size(), 1u);
  EXPECT_EQ(partsOf({2496, 5}).size(), 2u);
  EXPECT_EQ(partsOf({2495, 5}).size(), 1u);
  EXPECT_EQ(partsOf({}).size(), 1u);  // a heading without facts still gets its prompt
}

}  // namespace
}  // namespace tessary::ClinicalNotePrompts
