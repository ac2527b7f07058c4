#include "Modes/Catalogue/SummaryPrompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestSupport.h"

namespace tessary {
namespace {

struct ExpectedCategory {
  const char* key;
  const char* name;
};

constexpr ExpectedCategory kCategories[] = {
    {"meeting", "Meeting"},           {"interview", "Interview"},     {"sales_call", "Sales Call"},
    {"support_call", "Support Call"}, {"lecture", "Lecture"},         {"brainstorming", "Brainstorming"},
    {"research", "Research"},         {"training", "Training"},       {"consultation", "Consultation"},
    {"doctor_visit", "Doctor Visit"}, {"therapy", "Therapy"},         {"journal", "Journal"},
    {"memories", "Memories"},         {"project_log", "Project Log"}, {"podcast", "Podcast"},
    {"presentation", "Presentation"}, {"voice_memo", "Voice Memo"},
};

void expectCatalogueDefaults(const Template& templ) {
  EXPECT_TRUE(templ.triggerApps.empty()) << templ.id;
  EXPECT_EQ(templ.hotkey, std::nullopt) << templ.id;
  EXPECT_EQ(templ.output, OutputBehavior::file) << templ.id;
}

TEST(SummaryPrompts, CategoriesComeInTableOrderWithTheirIdsNamesAndKinds) {
  const auto templates = SummaryPrompts::buildCategories(testing_support::clinicalFormatsForTests());
  ASSERT_EQ(templates.size(), 20u);
  for (std::size_t i = 0; i < std::size(kCategories); ++i) {
    SCOPED_TRACE(kCategories[i].key);
    const Template& templ = templates[i];
    EXPECT_EQ(templ.id, std::string("summary_") + kCategories[i].key);
    EXPECT_EQ(templ.name, kCategories[i].name);
    EXPECT_EQ(templ.kind, TemplateKind::summary(kCategories[i].key));
    EXPECT_TRUE(templ.prompt.starts_with(SummaryPrompts::basePrompt));
    expectCatalogueDefaults(templ);
  }
}

TEST(SummaryPrompts, ClinicalFormatsFollowTheCategoriesWithoutTheBasePrompt) {
  const auto formats = testing_support::clinicalFormatsForTests();
  const auto templates = SummaryPrompts::buildCategories(formats);
  ASSERT_EQ(templates.size(), 17u + formats.size());
  for (std::size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(formats[i].key);
    const Template& templ = templates[17 + i];
    EXPECT_EQ(templ.id, "summary_" + formats[i].key);
    EXPECT_EQ(templ.name, formats[i].name);
    EXPECT_EQ(templ.kind, TemplateKind::summary(formats[i].key));
    EXPECT_EQ(templ.prompt, "The record is the transcript that follows.\n\n" + formats[i].instruction);
    EXPECT_EQ(templ.prompt.find("You are an AI assistant"), std::string::npos);
    expectCatalogueDefaults(templ);
  }
}

TEST(SummaryPrompts, NoClinicalFormatsLeavesTheSeventeenCategories) {
  const auto templates = SummaryPrompts::buildCategories({});
  ASSERT_EQ(templates.size(), 17u);
  EXPECT_EQ(templates.front().id, "summary_meeting");
  EXPECT_EQ(templates.back().id, "summary_voice_memo");
}

TEST(SummaryPrompts, MeetingPromptIsTheBasePromptThenItsAnalysisBlock) {
  const auto meeting = SummaryPrompts::buildCategories({}).front();
  const std::string afterBase = meeting.prompt.substr(SummaryPrompts::basePrompt.size());
  EXPECT_TRUE(
      afterBase.starts_with("MEETING-SPECIFIC ANALYSIS:\nFocus on:\n- Meeting purpose and objectives\n"));
  EXPECT_TRUE(afterBase.ends_with("\n## Next Steps"));
  // Exactly one blank line between the base prompt and the block.
  EXPECT_TRUE(meeting.prompt.find("ideas\n\nMEETING-SPECIFIC") != std::string::npos);
}

}  // namespace
}  // namespace tessary
