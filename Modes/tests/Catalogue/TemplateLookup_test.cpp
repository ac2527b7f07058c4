#include "Modes/Catalogue/TemplateLookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CatalogueTestSupport.h"
#include "Modes/Catalogue/Catalogs.h"

namespace tessary {
namespace {

enum class List { summaries, actions };

struct LookupCase {
  const char* label;
  List list;
  std::string key;
  std::optional<std::string> expectedId;
};

class CatalogueLookupTest : public ::testing::TestWithParam<LookupCase> {
 protected:
  static const Template* find(const LookupCase& c) {
    static const auto formats = testing_support::clinicalFormatsForTests();
    static const SummaryCatalog summaries = SummaryCatalog::loadFromResources(formats);
    static const CreateCatalog actions = CreateCatalog::loadFromResources();
    return c.list == List::summaries ? summaries.category(c.key) : actions.action(c.key);
  }
};

TEST_P(CatalogueLookupTest, FindsTheTemplateOfExactlyThatKind) {
  const LookupCase& c = GetParam();
  const Template* found = find(c);
  if (!c.expectedId) {
    EXPECT_EQ(found, nullptr) << "found " << found->id;
    return;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, *c.expectedId);
}

INSTANTIATE_TEST_SUITE_P(
    ByCategoryAndType, CatalogueLookupTest,
    ::testing::Values(LookupCase{"FirstCategory", List::summaries, "meeting", "summary_meeting"},
                      LookupCase{"LastCategory", List::summaries, "voice_memo", "summary_voice_memo"},
                      LookupCase{"ClinicalFormat", List::summaries, "birp", "summary_birp"},
                      LookupCase{"CategoryInCapitals", List::summaries, "Meeting", std::nullopt},
                      LookupCase{"CategoryWithTrailingSpace", List::summaries, "soap ", std::nullopt},
                      LookupCase{"EmptyCategory", List::summaries, "", std::nullopt},
                      LookupCase{"TemplateIdIsNoCategory", List::summaries, "summary_meeting", std::nullopt},
                      LookupCase{"CreateTypeIsNoCategory", List::summaries, "translate", std::nullopt},
                      LookupCase{"SummaryAction", List::actions, "summary", "create_summary"},
                      LookupCase{"TranslateAction", List::actions, "translate", "create_translate"},
                      LookupCase{"EmailAction", List::actions, "email_draft", "create_email_draft"},
                      LookupCase{"ActionInCapitals", List::actions, "Translate", std::nullopt},
                      LookupCase{"CategoryIsNoAction", List::actions, "meeting", std::nullopt},
                      LookupCase{"TemplateIdIsNoAction", List::actions, "create_translate", std::nullopt},
                      LookupCase{"UnknownAction", List::actions, "poem", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

Template userTemplate(std::string id, TemplateKind kind) {
  return Template{.id = std::move(id),
                  .name = "Mine",
                  .kind = std::move(kind),
                  .triggerApps = {},
                  .prompt = "My prompt",
                  .output = OutputBehavior::file};
}

TEST(TemplateLookup, FirstTemplateOfTheKindWinsAndOtherKindsAreSkipped) {
  const std::vector<Template> templates{
      userTemplate("a", TemplateKind::createAction("summary")),
      userTemplate("b", TemplateKind::voiceMode()),
      userTemplate("c", TemplateKind::summary("summary")),
      userTemplate("d", TemplateKind::summary("summary")),
      userTemplate("e", TemplateKind::createAction("summary")),
  };
  const Template* summary = findSummaryTemplate(templates, "summary");
  const Template* action = findCreateActionTemplate(templates, "summary");
  EXPECT_EQ(summary, &templates[2]);
  EXPECT_EQ(action, &templates[0]);
  EXPECT_EQ(findSummaryTemplate({}, "summary"), nullptr);
}

}  // namespace
}  // namespace tessary
