#include "App/Shell/Rules/SupportPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Core/Base/TessaryError.h"
#include "Core/Files/DataPaths.h"

namespace tessary::shell {
namespace {
namespace fs = std::filesystem;

class SupportPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tessary-support-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override {
    setSupportDirectoryOverride(std::nullopt);
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(SupportPathsTest, OverrideIsCreatedAndSubfoldersAndFilesResolveInsideIt) {
  const fs::path support = root_ / "scratch" / "support";
  setSupportDirectoryOverride(support);
  ASSERT_TRUE(isSupportDirectoryOverridden());

  EXPECT_EQ(appSupportDirectory(), support);
  EXPECT_TRUE(fs::is_directory(support));

  const fs::path crashes = supportSubdirectory("CrashReports");
  EXPECT_EQ(crashes, support / "CrashReports");
  EXPECT_TRUE(fs::is_directory(crashes));

  const fs::path titles = supportFileURL("title_overrides.json");
  EXPECT_EQ(titles, support / "title_overrides.json");
  EXPECT_FALSE(fs::exists(titles));

  setSupportDirectoryOverride(std::nullopt);
  EXPECT_FALSE(isSupportDirectoryOverridden());
}

TEST_F(SupportPathsTest, NamesThatAreNotOnePathComponentAreRefused) {
  setSupportDirectoryOverride(root_);
  for (const char* name : {"", "..", "a/b"}) {
    EXPECT_THROW(supportSubdirectory(name), TessaryError) << name;
    EXPECT_THROW(supportFileURL(name), TessaryError) << name;
  }
}

TEST_F(SupportPathsTest, SubfolderThatCannotBeCreatedThrows) {
  fs::create_directories(root_);
  { std::ofstream(root_ / "blocker") << "a file"; }
  setSupportDirectoryOverride(root_ / "blocker" / "support");
  EXPECT_THROW(supportSubdirectory("voices"), fs::filesystem_error);
}

using SupportPathsDeathTest = SupportPathsTest;

TEST_F(SupportPathsDeathTest, TestProcessStopsBeforeReachingTheRealFolder) {
  ASSERT_TRUE(isTestProcess());
  EXPECT_DEATH(appSupportDirectory(), "A test resolved the PRODUCTION Tessary support directory");
  setSupportDirectoryOverride(files::productionDataRoot() / "support");
  EXPECT_DEATH(appSupportDirectory(),
               "A test set the support override to a PRODUCTION path \\(" +
                   (files::productionDataRoot() / "support").string() + "\\)\\.");
}

}  // namespace
}  // namespace tessary::shell
