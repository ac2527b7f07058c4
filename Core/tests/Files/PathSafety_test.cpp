#include "Core/Files/PathSafety.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Files/TemporaryFolder.h"

namespace tessary::files {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(CheckedPathComponent, RefusesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string id;
    std::string reason;
  };
  const Case refused[] = {
      {"", "empty"},
      {".", "folder"},
      {"..", "folder"},
      {"a/b", "\"/\""},
      {"/", "\"/\""},
      {"../etc", "\"/\""},
      {std::string("doc\0x", 5), "NUL"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    try {
      checkedPathComponent(c.id);
      ADD_FAILURE() << "accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
      EXPECT_THAT(error.message(), HasSubstr(c.reason));
    }
  }
  for (const std::string id : {"doc_3f2a", "...", "..a", "é ü", " spaced ", "a\\b", "👨‍👩‍👧"}) {
    EXPECT_EQ(checkedPathComponent(id), id);
  }
}

class ConfinedPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createDirectories(root / "notes");
    createDirectories(outside.path());
    writeFileAtomically(root / "notes" / "a.md", "a");
    fs::create_directory_symlink(outside.path(), root / "escape");
    fs::create_directory_symlink(root / "notes", outside / "into-root");
    createDirectories(folder / "libraryX");
  }

  testing::TemporaryFolder folder;
  testing::TemporaryFolder outside;
  fs::path root = folder / "library";
};

TEST_F(ConfinedPathTest, AcceptsPathsThatStayInsideTheRoot) {
  struct Case {
    fs::path stored;
    fs::path expected;
  };
  const Case cases[] = {
      {"notes/a.md", root / "notes" / "a.md"},
      {"notes/new.md", root / "notes" / "new.md"},  // need not exist yet
      {"./notes/../notes/a.md", root / "notes" / "a.md"},
      {root / "notes" / "a.md", root / "notes" / "a.md"},
      {outside / "into-root" / "a.md", root / "notes" / "a.md"},  // a link that leads in
      {"", root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(confinedPath(root, c.stored), resolvedPath(c.expected));
  }
}

TEST_F(ConfinedPathTest, RefusesPathsThatLeaveTheRoot) {
  const fs::path refused[] = {
      "../outside.md",
      "notes/../../x",
      "notes/missing/../../../x",
      "/etc/passwd",
      "escape/file.md",                 // a link inside the root that leads out
      folder / "libraryX" / "file.md",  // a sibling whose name begins with the root's
      fs::path(std::string("notes/a\0.md", 11)),
  };
  for (const auto& stored : refused) {
    SCOPED_TRACE(stored);
    try {
      confinedPath(root, stored);
      ADD_FAILURE() << "accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
    }
  }
}

TEST(ResolvedPath, IsAbsoluteNormalAndWithoutTrailingSeparator) {
  const fs::path current = fs::current_path();
  EXPECT_EQ(resolvedPath("a/./b/../c/"), resolvedPath(current) / "a" / "c");
  EXPECT_EQ(resolvedPath("/"), fs::path("/"));
  EXPECT_EQ(resolvedPath("/nonexistent-tessary/x//y/"), fs::path("/nonexistent-tessary/x/y"));
}

}  // namespace
}  // namespace tessary::files
