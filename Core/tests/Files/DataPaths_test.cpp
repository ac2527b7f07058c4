#include "Core/Files/DataPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Files/TestProcessGuard.h"
#include "Files/TemporaryFolder.h"

namespace tessary::files {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(DataPaths, DataRootFollowsXdgDataHome) {
  struct Case {
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/data/alice", "/home/alice", "/data/alice/Tessary"},
      {std::nullopt, "/home/alice", "/home/alice/.local/share/Tessary"},
      {"", "/home/alice", "/home/alice/.local/share/Tessary"},
      {"relative/dir", "/home/alice", "/home/alice/.local/share/Tessary"},  // must be absolute
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataRootFor(c.xdgDataHome, c.home), c.expected);
  }
  // Without HOME the password database still names a home folder.
  EXPECT_EQ(dataRootFor(std::nullopt, std::nullopt).filename(), "Tessary");
  EXPECT_TRUE(dataRootFor(std::nullopt, std::nullopt).is_absolute());
}

TEST(DataPaths, ProductionRootIsTheRuleAppliedToThisProcess) {
  EXPECT_EQ(productionDataRoot(), dataRootFor(env("XDG_DATA_HOME"), env("HOME")));
  EXPECT_TRUE(isInsideProductionUserData(productionDataRoot()));
  EXPECT_TRUE(isInsideProductionUserData(productionDataRoot() / "index" / "tessary.sqlite"));
  EXPECT_FALSE(isInsideProductionUserData(productionDataRoot().string() + "Backup"));
  EXPECT_TRUE(temporaryDirectory().is_absolute());
}

class DataRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createDirectories(root / "notes");
    createDirectories(folder / "TessaryOld");
    fs::create_directory_symlink(root, folder / "link-to-root");
    fs::create_directory_symlink(root / "notes", folder / "link-to-notes");
  }

  testing::TemporaryFolder folder;
  fs::path root = folder / "Tessary";
};

TEST_F(DataRootTest, InsideMeansTheRootOrBelowAfterResolvingLinks) {
  struct Case {
    fs::path path;
    bool inside;
  };
  const Case cases[] = {
      {root, true},
      {root / "", true},
      {root / "notes" / "a.md", true},
      {root / "index" / "tessary.sqlite", true},  // below it, not yet created
      {folder / "link-to-root" / "index", true},
      {folder / "link-to-notes", true},
      {folder / "TessaryOld" / "a.md", false},  // name only begins with the root's
      {folder / "Tessary2", false},
      {folder.path(), false},
      {root / ".." / "TessaryOld", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isSameOrInside(c.path, root), c.inside);
  }
}

TEST(TestProcessDetection, RecognisesTheSignsOfATestRun) {
  struct Case {
    std::vector<std::string> environment;
    std::string argv0;
    bool expected;
  };
  const Case cases[] = {
      {{"TESSARY_TEST_PROCESS=1"}, "/usr/bin/tessary", true},
      {{"PATH=/bin", "TESSARY_TEST_PROCESS="}, "/usr/bin/tessary", true},
      {{"XCTestConfigurationFilePath="}, "tessary", true},
      {{"GTEST_SHARD_INDEX=0"}, "tessary", true},
      {{}, "/build/Core/Core_files_tests", true},
      {{}, "./store_test", true},
      {{"PATH=/bin", "HOME=/home/a"}, "/usr/bin/tessary", false},
      {{"TESSARY_TEST_PROCESS_X=1", "MY_TESSARY_TEST_PROCESS=1"}, "tessary", false},
      {{}, "/opt/my_tests/tessary", false},  // only the executable's own name counts
      {{}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(looksLikeTestProcess(c.environment, c.argv0), c.expected);
  }
  EXPECT_TRUE(isTestProcess());
}

using DataRootGuardDeathTest = DataRootTest;

TEST_F(DataRootGuardDeathTest, StopsATestThatReachesTheRoot) {
  const fs::path database = folder / "link-to-root" / "index" / "tessary.sqlite";
  EXPECT_DEATH(
      guardAgainstDataRoot(database, root, true, "IndexDatabase"),
      "Fatal error: \\[IndexDatabase\\] A test tried to use PRODUCTION Tessary data at .*tessary.sqlite");
  EXPECT_DEATH(guardAgainstDataRoot(root, root, true, "markdown", "A test passed a PRODUCTION path (x)."),
               "A test passed a PRODUCTION path \\(x\\)\\.");
  // Outside the root, or outside a test process, nothing happens.
  guardAgainstDataRoot(folder / "TessaryOld", root, true, "markdown");
  guardAgainstDataRoot(database, root, false, "markdown");
  guardAgainstProductionData(folder.path(), "markdown");
  EXPECT_FALSE(fs::exists(root / "index"));
}

}  // namespace
}  // namespace tessary::files
