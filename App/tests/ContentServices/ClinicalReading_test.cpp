#include "App/ContentServices/ClinicalReading.h"

#include <gtest/gtest.h>

#include "App/ContentServices/BuiltinTemplateID.h"
#include "Modes/Clinical/EvidenceExtraction.h"

namespace tessary {
namespace {

TEST(ClinicalReadingTest, FormatsAreFoundByTheirExactKey) {
  const struct {
    std::string key;
    std::optional<std::string> found;
  } cases[] = {{"soap", "SOAP"},        {"dap", "DAP"},     {"birp", "BIRP"},         {"SOAP", std::nullopt},
               {"soap ", std::nullopt}, {"", std::nullopt}, {"meeting", std::nullopt}};
  for (const auto& c : cases) {
    const auto* format = clinicalNoteFormat(c.key);
    EXPECT_EQ(format ? std::optional<std::string>(format->name) : std::nullopt, c.found)
        << '"' << c.key << '"';
  }
}

TEST(ClinicalReadingTest, BuiltinTemplateIdentifiersAreStableNameBasedUUIDs) {
  EXPECT_EQ(builtinTemplateID("clinical.soap"), "3EE740AE-93FE-5048-B44D-074747AB5300");
  EXPECT_EQ(builtinTemplateID("clinical.dap"), "1A57BA5F-DFFB-5AFD-A128-B7C3D57B0038");
  EXPECT_EQ(builtinTemplateID("clinical.birp"), "86393CE7-8831-5D8B-86C3-55AA564D25AF");
}

TEST(ClinicalReadingTest, AClinicalPlanReadsEveryRecordByNumberedTurnsAndDropsTurnReferences) {
  const LongRecordReading plan = longRecordReading(OutputKind::summary("soap"));
  EXPECT_TRUE(plan.readsEveryRecord);
  EXPECT_EQ(plan.leadWords, 150);
  EXPECT_EQ(plan.sectionedAboveWords, 8000);
  EXPECT_TRUE(plan.sections.has_value());
  EXPECT_EQ(plan.chunk("Dr: How are you?\n\nPt: Tired.", 4000),
            std::vector<std::string>{"[T1] Dr: How are you?\n[T2] Pt: Tired."});
  EXPECT_EQ(plan.finish("Sleep is poor (T2, T5). Mood low (T3 and T4)."), "Sleep is poor. Mood low.");
  EXPECT_EQ(plan.contextualWindowPrompt(2, 3, "[T9] Pt: ok", "[T8] Dr: so"),
            ClinicalNotePrompts::evidencePrompt(2, 3, "[T9] Pt: ok", "[T8] Dr: so"));
}

TEST(ClinicalReadingTest, PlansByKindAndByTemplateIdentifier) {
  EXPECT_FALSE(longRecordReading(OutputKind::summary("meeting")).readsEveryRecord);
  EXPECT_FALSE(longRecordReading(OutputKind::create("soap")).readsEveryRecord);
  EXPECT_FALSE(longRecordReading(OutputKind::translation(Language("soap"))).readsEveryRecord);

  const struct {
    std::string templateID;
    bool clinical;
  } cases[] = {
      {builtinTemplateID("clinical.dap"), true},
      {"1a57ba5f-dffb-5afd-a128-b7c3d57b0038", true},
      {builtinTemplateID("clinical.SOAP"), false},
      {"summary_soap", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(longRecordReading(std::string_view(c.templateID)).readsEveryRecord, c.clinical) << c.templateID;
  }
}

}  // namespace
}  // namespace tessary
