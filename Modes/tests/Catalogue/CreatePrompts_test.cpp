#include "Modes/Catalogue/CreatePrompts.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

struct ExpectedAction {
  const char* key;
  const char* name;
  OutputBehavior output;
};

constexpr ExpectedAction kActions[] = {
    {"meeting_report", "Meeting Report", OutputBehavior::file},
    {"email_draft", "Email Draft", OutputBehavior::composer},
    {"summary", "Summary", OutputBehavior::file},
    {"custom", "Custom Prompt", OutputBehavior::file},
    {"todo_list", "To-Do List", OutputBehavior::file},
    {"translate", "Translate", OutputBehavior::file},
    {"blog_post", "Blog Post", OutputBehavior::file},
    {"social_post", "Social Post", OutputBehavior::file},
};

TEST(CreatePrompts, ActionsComeInTableOrderWithTheirIdsNamesKindsAndOutputs) {
  const auto templates = CreatePrompts::buildActions();
  ASSERT_EQ(templates.size(), std::size(kActions));
  for (std::size_t i = 0; i < templates.size(); ++i) {
    SCOPED_TRACE(kActions[i].key);
    const Template& templ = templates[i];
    EXPECT_EQ(templ.id, std::string("create_") + kActions[i].key);
    EXPECT_EQ(templ.name, kActions[i].name);
    EXPECT_EQ(templ.kind, TemplateKind::createAction(kActions[i].key));
    EXPECT_EQ(templ.output, kActions[i].output);
    EXPECT_TRUE(templ.triggerApps.empty());
    EXPECT_EQ(templ.hotkey, std::nullopt);
    EXPECT_FALSE(templ.prompt.empty());
  }
}

// The prompt builder fills "{targetLanguage}" only; a stray placeholder
// anywhere else would reach the model as it is.
TEST(CreatePrompts, OnlyCustomAndTranslateCarryAPlaceholder) {
  for (const auto& templ : CreatePrompts::buildActions()) {
    SCOPED_TRACE(templ.id);
    const auto& prompt = templ.prompt;
    const auto count = [&](std::string_view needle) {
      std::size_t n = 0;
      for (auto at = prompt.find(needle); at != std::string::npos; at = prompt.find(needle, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(CreatePrompts::customPromptPlaceholder), templ.id == "create_custom" ? 1u : 0u);
    EXPECT_EQ(count(CreatePrompts::targetLanguagePlaceholder), templ.id == "create_translate" ? 1u : 0u);
    EXPECT_EQ(count("{"), templ.id == "create_custom" || templ.id == "create_translate" ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tessary
