#include <gtest/gtest.h>

#include <string>

#include "Golden.h"
#include "Modes/Clinical/ClinicalSummaryFormats.h"
#include "Modes/Clinical/Format.h"
#include "Modes/Clinical/RuleTexts.h"

namespace tessary::ClinicalNotePrompts {
namespace {

using testing::golden;
using enum EvidenceKind;

struct GoldenCase {
  const Format& (*format)();
  const char* file;
};

TEST(ClinicalFormatsTest, InstructionsMatchTheirGoldenTexts) {
  for (const auto& [format, file] :
       {GoldenCase{soap, "soap_instruction.txt"}, GoldenCase{dap, "dap_instruction.txt"},
        GoldenCase{birp, "birp_instruction.txt"}}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(format().instruction, golden(file));
  }
}

TEST(ClinicalFormatsTest, EvidenceRulesMatchTheGoldenText) {
  EXPECT_EQ(evidenceRules, golden("evidence_rules.txt"));
}

TEST(ClinicalFormatsTest, RuleTextsUseTheEllipsisCharacterAndNoCurlyApostrophes) {
  for (std::string_view rules : {groundingRules, placementRules, formattingRules, evidenceRules}) {
    EXPECT_EQ(rules.find("..."), std::string_view::npos);
    EXPECT_EQ(rules.find("\u2019"), std::string_view::npos);
    EXPECT_FALSE(rules.ends_with("\n"));
  }
  EXPECT_NE(groundingRules.find("\"Let's \u2026\""), std::string_view::npos);
}

TEST(ClinicalFormatsTest, AllListsTheThreeFormatsInOrderWithTheirHeadings) {
  const auto& formats = all();
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0], soap());
  EXPECT_EQ(formats[1], dap());
  EXPECT_EQ(formats[2], birp());
  EXPECT_EQ(soap().key, "soap");
  EXPECT_EQ(dap().name, "DAP");
  EXPECT_EQ(soap().sections, (std::vector<std::string>{"Subjective", "Objective", "Assessment", "Plan"}));
  EXPECT_EQ(dap().sections, (std::vector<std::string>{"Data", "Assessment", "Plan"}));
  EXPECT_EQ(birp().sections, (std::vector<std::string>{"Behavior", "Intervention", "Response", "Plan"}));
  EXPECT_NE(soap(), dap());
  EXPECT_NE(dap(), birp());
  EXPECT_NE(soap(), birp());
  EXPECT_EQ(&soap(), &soap());  // built once
}

TEST(ClinicalFormatsTest, EachKindIsPlacedUnderItsHeading) {
  struct Row {
    EvidenceKind kind;
    const char* soapHeading;
    const char* dapHeading;
    const char* birpHeading;
  };
  const Row rows[] = {
      {reported, "Subjective", "Data", "Behavior"},
      {observed, "Objective", "Data", "Behavior"},
      {technique, "Subjective", "Data", "Intervention"},
      {response, "Subjective", "Data", "Response"},
      {impression, "Assessment", "Assessment", "Behavior"},
      {proposal, "Plan", "Plan", "Plan"},
      {reply, "Plan", "Plan", "Plan"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(rawValue(row.kind)));
    EXPECT_EQ(soap().heading(row.kind), row.soapHeading);
    EXPECT_EQ(dap().heading(row.kind), row.dapHeading);
    EXPECT_EQ(birp().heading(row.kind), row.birpHeading);
  }
  for (const auto& format : all()) {
    EXPECT_EQ(format.placement.size(), 7u);
    EXPECT_FALSE(format.heading(question));
    EXPECT_FALSE(format.heading(other));
  }
}

TEST(ClinicalFormatsTest, TheSummaryCatalogueOffersEveryFormatWithItsInstruction) {
  const auto formats = summaryFormats();
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0], (ClinicalSummaryFormat{"soap", "SOAP", soap().instruction}));
  EXPECT_EQ(formats[2].key, "birp");
}

TEST(ClinicalFormatsTest, KindsAreReadFromExactRawValuesOnly) {
  EXPECT_EQ(evidenceKind("proposal"), proposal);
  EXPECT_EQ(evidenceKind("other"), other);
  EXPECT_FALSE(evidenceKind("Proposal"));
  EXPECT_FALSE(evidenceKind(" proposal"));
  EXPECT_FALSE(evidenceKind(""));
  EXPECT_EQ(notedKinds.size(), 7u);
  EXPECT_EQ(notedKinds.back(), reply);
}

TEST(ClinicalFormatsDeathTest, APlacementOutsideTheHeadingsStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests may have started the thread pool
  const std::map<EvidenceKind, std::string> missingReply{{reported, "A"}, {observed, "A"},   {technique, "A"},
                                                         {response, "A"}, {impression, "A"}, {proposal, "B"}};
  auto wrongHeading = missingReply;
  wrongHeading[reply] = "Nowhere";
  EXPECT_DEATH(Format::make("x", "X", "X note", {{"A", "a"}, {"B", "b"}}, missingReply), "noted kinds");
  EXPECT_DEATH(Format::make("x", "X", "X note", {{"A", "a"}, {"B", "b"}}, wrongHeading), "Nowhere");
}

}  // namespace
}  // namespace tessary::ClinicalNotePrompts
