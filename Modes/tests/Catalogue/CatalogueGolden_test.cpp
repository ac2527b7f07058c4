// Every catalogue prompt against its exact text in golden/<template id>.txt.
// A golden file holds the text followed by one line feed (so editors that add
// a final newline leave it intact); that one line feed is not part of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Modes/Catalogue/CreatePrompts.h"
#include "Modes/Catalogue/SummaryPrompts.h"
#include "Core/tests/TestSupport/SourcePath.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

fs::path goldenDirectory() {
  return tessary::testing::sourceFolder(__FILE__) / "golden";
}

std::string readGolden(const std::string& name) {
  const fs::path path = goldenDirectory() / (name + ".txt");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing golden file " << path;
    return {};
  }
  std::stringstream content;
  content << in.rdbuf();
  std::string text = content.str();
  if (text.empty() || text.back() != '\n') {
    ADD_FAILURE() << path << " must end with one line feed after the text";
    return text;
  }
  text.pop_back();
  return text;
}

std::vector<Template> catalogueTemplates() {
  std::vector<Template> all = SummaryPrompts::buildCategories({});
  for (auto& action : CreatePrompts::buildActions()) all.push_back(std::move(action));
  return all;
}

std::vector<std::string> catalogueTemplateIds() {
  std::vector<std::string> ids;
  for (const auto& templ : catalogueTemplates()) ids.push_back(templ.id);
  return ids;
}

class CatalogueGoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CatalogueGoldenTest, PromptMatchesGoldenTextExactly) {
  const auto templates = catalogueTemplates();
  const auto templ = std::ranges::find(templates, GetParam(), &Template::id);
  ASSERT_NE(templ, templates.end());
  EXPECT_EQ(templ->prompt, readGolden(templ->id));
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, CatalogueGoldenTest, ::testing::ValuesIn(catalogueTemplateIds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(CatalogueGolden, BasePromptMatchesGoldenTextAndEndsInABlankLine) {
  EXPECT_EQ(SummaryPrompts::basePrompt, readGolden("base_prompt"));
  EXPECT_TRUE(SummaryPrompts::basePrompt.ends_with("ideas\n\n"));
}

// A template without a golden file, or a golden file left over from a renamed
// template, would otherwise go unnoticed.
TEST(CatalogueGolden, EveryGoldenFileBelongsToOneTemplate) {
  std::set<std::string> expected{"base_prompt"};
  for (const auto& templ : catalogueTemplates()) expected.insert(templ.id);
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(goldenDirectory())) {
    present.insert(entry.path().stem().string());
  }
  EXPECT_EQ(present, expected);
}

}  // namespace
}  // namespace tessary
