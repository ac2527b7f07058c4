#include "App/DocumentOperations/TemplateItems.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "App/AppModel/Model/SideStores.h"
#include "App/ContentServices/BuiltinTemplateID.h"

namespace tessary::docops {
namespace {
namespace fs = std::filesystem;

TEST(TemplateItems, SavedRecordsReadBackAndAFailedWriteNamesTheStore) {
  const fs::path folder = fs::temp_directory_path() / ("tessary-template-items-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::vector<templates::TemplateRecord> records{
      {"5F0B6C1E-8D2A-4C3B-9E7F-0A1B2C3D4E5F", "Stand-up", "Custom", "List blockers."},
      {std::nullopt, "Bare", std::nullopt, "Summarise."}};
  saveTemplateRecords(records, folder / "support");
  EXPECT_EQ(templates::readTemplateRecords("templates", folder / "support" / "templates.json"), records);

  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    std::ofstream blocker(folder / "support");  // a file where the folder should be
  }
  try {
    saveTemplateRecords(records, folder / "support");
    FAIL() << "the write cannot succeed";
  } catch (const SidecarError& error) {
    EXPECT_NE(error.errorDescription().find("templates"), std::string::npos) << error.errorDescription();
  }
  fs::remove_all(folder);
}

TEST(TemplateItems, BuiltinIdentifiersAreTheBuiltinTemplatesOwn) {
  const auto ids = builtinTemplateIDSet();
  EXPECT_EQ(ids.size(), templates::builtInSummaryTemplates().size());
  EXPECT_TRUE(ids.contains(templates::builtInSummaryTemplates().front().id));
  EXPECT_FALSE(ids.contains(builtinTemplateID("Not a built-in")));
}

}  // namespace
}  // namespace tessary::docops
