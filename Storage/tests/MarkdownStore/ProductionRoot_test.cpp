// This test executable's production root is a throwaway folder: see
// TestDataHome.cpp, which points XDG_DATA_HOME at it before any test runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Core/Files/AtomicFile.h"
#include "Storage/MarkdownStore/MarkdownStore.h"
#include "VaultTestSupport.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using vault::testing::sampleDocument;
using vault::testing::TemporaryFolder;

// Puts the process-wide storage root back, whatever the test did with it.
class StorageRootTest : public ::testing::Test {
 protected:
  void TearDown() override { MarkdownStore::setStorageRoot(MarkdownStore::productionRoot()); }
};

TEST_F(StorageRootTest, ProductionRootIsTessaryInTheDataHome) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(dataHome, nullptr);
  EXPECT_EQ(MarkdownStore::productionRoot(), fs::path(dataHome) / "Tessary");
  EXPECT_EQ(MarkdownStore::storageRoot(), MarkdownStore::productionRoot());
}

TEST_F(StorageRootTest, InsideMeansTheRootOrBelowWithLinksResolved) {
  const fs::path production = MarkdownStore::productionRoot();
  files::createDirectories(production / "notes");
  TemporaryFolder elsewhere;
  fs::create_directory_symlink(production, elsewhere / "link-to-root");
  fs::create_directory_symlink(production.parent_path(), elsewhere / "link-to-parent");

  struct Case {
    fs::path path;
    bool inside;
  };
  const Case cases[] = {
      {production, true},
      {production / "notes" / "meetings" / "doc_1.md", true},
      {production / "index", true},
      {elsewhere / "link-to-root", true},
      {elsewhere / "link-to-root" / "notes" / "a.md", true},
      {elsewhere / "link-to-parent" / "Tessary" / "notes", true},
      {production.string() + "Backup", false},
      {production.parent_path() / "TessaryOld" / "notes", false},
      {production.parent_path(), false},
      {production / ".." / "Other", false},
      {elsewhere.path(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkdownStore::isInsideProductionUserData(c.path), c.inside) << c.path;
  }
}

TEST_F(StorageRootTest, StoresWithoutARootFollowTheStorageRoot) {
  TemporaryFolder first;
  TemporaryFolder second;
  MarkdownStore store;
  MarkdownStore::setStorageRoot(first.path());
  EXPECT_EQ(store.root(), first.path());
  store.write(sampleDocument("doc_1"), "one");
  // Read anew on every operation.
  MarkdownStore::setStorageRoot(second.path());
  store.write(sampleDocument("doc_2"), "two");
  EXPECT_TRUE(fs::exists(first / "notes/meetings/doc_1.md"));
  EXPECT_TRUE(fs::exists(second / "notes/meetings/doc_2.md"));
  // The registration keeps the root it was written under.
  EXPECT_EQ(store.read(DocumentID("doc_1")).body, "one");
}

using ProductionGuardDeathTest = StorageRootTest;

TEST_F(ProductionGuardDeathTest, AStoreWithoutARootStopsAtItsFirstWriteToProduction) {
  MarkdownStore store;
  const std::string message =
      "Fatal error: A test tried to write inside the PRODUCTION Tessary directory \\(" +
      MarkdownStore::productionRoot().string() +
      "\\)\\. Use AppStores\\.withTemporaryVault \\{ \\} or MarkdownStore\\(root:\\)\\.";
  EXPECT_DEATH(store.write(sampleDocument(), "body"), message);
  EXPECT_DEATH(store.writeDerived(OutputKind::summary("general"), DocumentID("doc_1"), std::nullopt, "x"),
               message);
  EXPECT_DEATH(store.restoreSource(DocumentID("doc_1"), DocumentKind::meeting, "x"), message);
  EXPECT_DEATH(store.rawSource(DocumentID("doc_1")), message);
  EXPECT_DEATH(store.deleteSource(DocumentID("doc_1")), message);

  // Operations that never take the root do not stop.
  EXPECT_THROW(store.read(DocumentID("doc_1")), TessaryError);
  EXPECT_TRUE(store.allDocuments().empty());
  EXPECT_FALSE(store.watch()->next());
  EXPECT_FALSE(fs::exists(MarkdownStore::productionRoot() / "notes" / "meetings"));
}

TEST_F(ProductionGuardDeathTest, AStoreGivenAProductionPathStops) {
  const fs::path production = MarkdownStore::productionRoot() / "vault";
  MarkdownStore store(production);
  EXPECT_DEATH(store.write(sampleDocument(), "body"),
               "Fatal error: A test passed a PRODUCTION path as MarkdownStore\\(root:\\) \\(" +
                   production.string() + "\\)\\.");
  // Also when the storage root was moved away: the store's own root counts.
  TemporaryFolder elsewhere;
  MarkdownStore::setStorageRoot(elsewhere.path());
  EXPECT_DEATH(store.sourceURL(DocumentID("doc_1")), "PRODUCTION path as MarkdownStore");
  EXPECT_FALSE(fs::exists(production));
}

}  // namespace
}  // namespace tessary
