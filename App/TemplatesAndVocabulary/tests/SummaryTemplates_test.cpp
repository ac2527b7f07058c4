#include "App/TemplatesAndVocabulary/SummaryTemplates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "App/ContentServices/BuiltinTemplateID.h"
#include "App/Shell/Rules/SidecarError.h"

namespace tessary::templates {
namespace {

TEST(SummaryTemplates, TheBuiltInsAreFixedWithStableNameBasedIDs) {
  const auto& list = builtInSummaryTemplates();
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list.front().name, "Stand-up");
  EXPECT_EQ(list[3].name, "Doctor's Visit");
  EXPECT_EQ(list.back().name, "Presentation");
  EXPECT_EQ(list.back().group, "Content");
  for (const auto& t : list) {
    EXPECT_TRUE(t.builtin);
    EXPECT_EQ(t.id, builtinTemplateID(t.name));
    EXPECT_EQ(t.id[14], '5') << t.name;
    EXPECT_NE(std::string("89AB").find(t.id[19]), std::string::npos) << t.name;
  }
}

TEST(SummaryTemplates, MergingValidatesEachRecordInFileOrder) {
  const std::string ownID = "0b7e6c2a-1111-4222-8333-444455556666";
  const auto merged = mergeSummaryTemplates(
      {{ownID, "  Weekly Sync ", std::nullopt, " Keep it short. "}, {std::nullopt, "Retro", std::string(), "Went well."}},
      builtInSummaryTemplates());
  ASSERT_EQ(merged.templates.size(), 2u);
  EXPECT_TRUE(merged.needsRewrite);
  EXPECT_EQ(merged.templates[0].id, "0B7E6C2A-1111-4222-8333-444455556666");
  EXPECT_EQ(merged.templates[0].name, "Weekly Sync");
  EXPECT_EQ(merged.templates[0].group, "Custom");
  EXPECT_EQ(merged.templates[0].prompt, " Keep it short. ");
  EXPECT_FALSE(merged.templates[0].builtin);
  EXPECT_EQ(merged.templates[1].group, "");
  EXPECT_TRUE(canonicalTemplateID(merged.templates[1].id));
  EXPECT_FALSE(mergeSummaryTemplates({{ownID, "A", "G", "p"}}, builtInSummaryTemplates()).needsRewrite);

  struct Case {
    std::vector<TemplateRecord> records;
    std::string description;
  };
  const Case cases[] = {
      {{{std::nullopt, " \n", std::nullopt, "p"}}, "A template has no name."},
      {{{std::nullopt, "Notes", std::nullopt, " \t"}}, "“Notes” has no prompt."},
      {{{std::nullopt, "Sync", std::nullopt, "p"}, {std::nullopt, " SYNC ", std::nullopt, "p"}},
       "More than one template is called “SYNC”."},
      {{{std::nullopt, "quick summary", std::nullopt, "p"}}, "More than one template is called “quick summary”."},
      {{{"not-a-uuid", "Odd", std::nullopt, "p"}}, "“Odd” has an identifier that isn’t valid."},
      {{{builtinTemplateID("Stand-up"), "Mine", std::nullopt, "p"}}, "“Mine” claims a built-in template’s identifier."},
      {{{builtinTemplateID("clinical.soap"), "Soapy", std::nullopt, "p"}},
       "“Soapy” claims a built-in template’s identifier."},
      {{{ownID, "One", std::nullopt, "p"}, {ownID, "Two", std::nullopt, "p"}},
       "“Two” shares an identifier with another template."},
  };
  for (const auto& c : cases) {
    try {
      mergeSummaryTemplates(c.records, builtInSummaryTemplates());
      ADD_FAILURE() << c.description;
    } catch (const TemplateStoreError& error) {
      EXPECT_EQ(std::string(error.what()), c.description);
    }
  }
}

TEST(SummaryTemplates, RecordsAreReadAsTheFileHoldsThem) {
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-templates-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "templates.json";
  EXPECT_FALSE(readTemplateRecords("templates", file));
  const auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
  write(R"([{"id":null,"name":"A","prompt":"p","extra":1},{"id":"X","name":"B","group":"G","prompt":"q"}])");
  const auto records = readTemplateRecords("templates", file);
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (std::vector<TemplateRecord>{{std::nullopt, "A", std::nullopt, "p"}, {"X", "B", "G", "q"}}));
  write("[]");
  EXPECT_EQ(readTemplateRecords("templates", file)->size(), 0u);
  for (const char* bad : {"", "{}", R"([{"name":"A"}])", "[1]"}) {
    write(bad);
    EXPECT_THROW(readTemplateRecords("templates", file), SidecarError) << bad;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::templates
