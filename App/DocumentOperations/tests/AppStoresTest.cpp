#include "App/DocumentOperations/AppStores.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/DerivedCommit.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "LibraryFixture.h"

namespace tessary::docops::testing {
namespace {

class AppStoresTest : public LibraryTest {
 protected:
  Output output(const std::string& id, OutputKind kind, std::optional<std::string> path) {
    return Output{OutputID(id), DocumentID("doc-a"), std::move(kind), std::move(path), {}, Engine::gemmaE4B,
                  Date::fromReferenceSeconds(700000100)};
  }
};

TEST_F(AppStoresTest, ScratchVaultHoldsTheVaultTheIndexAndTheSupportFolder) {
  const auto scratch = folder() / "scratch";
  ASSERT_TRUE(AppStores::setUpScratchVault(scratch));
  EXPECT_EQ(fs::path(AppStores::index()->path()), scratch / "index.sqlite");
  EXPECT_EQ(AppStores::markdown()->root(), scratch);
  EXPECT_EQ(MarkdownStore::storageRoot(), scratch);
  EXPECT_EQ(shell::supportDirectoryOverride(), scratch / "support");
  EXPECT_NE(AppStores::documentStore(), AppStores::documentStore());
  EXPECT_EQ(AppStores::index(), AppStores::index());
}

TEST_F(AppStoresTest, ScratchVaultInsideTheRealDataFolderIsRefused) {
  const auto inside = MarkdownStore::productionRoot() / "scratch-here";
  EXPECT_FALSE(AppStores::setUpScratchVault(inside));
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_EXIT(AppStores::useScratchVault(inside), ::testing::ExitedWithCode(2),
              "✗ --scratch-vault refuses a path inside the real Tessary data directory.");
}

TEST_F(AppStoresTest, CommittedSummaryIsIndexedAgainButATranslationIsNot) {
  addRecording("doc-a");
  EXPECT_EQ(DerivedCommit::commit(output("out_t", OutputKind::translation(Language("fr")), std::nullopt), std::nullopt),
            DerivedCommit::Result::committed());
  EXPECT_TRUE(indexed().empty());
  EXPECT_EQ(DerivedCommit::commit(output("out_s", OutputKind::summary("meeting"), std::nullopt), std::nullopt),
            DerivedCommit::Result::committed());
  EXPECT_EQ(indexed(), std::vector<std::string>{"doc-a"});
}

TEST_F(AppStoresTest, RefusedRowTakesItsFileAwayOrSaysWhereItStayed) {
  addRecording("doc-a");
  const auto stale = db().snapshot(DocumentID("doc-a"));
  db().insert({makeSegment("doc-a-s9", "doc-a", 9, "Later words.")});  // the transcript moves on

  auto noPath = DerivedCommit::commit(output("out_1", OutputKind::summary("meeting"), std::nullopt), stale);
  EXPECT_EQ(noPath.kind, DerivedCommit::Result::Case::rolledBack);
  EXPECT_FALSE(noPath.commitError.empty());

  auto inside = writeFile(vault() / "notes" / "out.md", "summary");
  auto removed = DerivedCommit::commit(output("out_2", OutputKind::summary("meeting"), inside.string()), stale);
  EXPECT_EQ(removed.kind, DerivedCommit::Result::Case::rolledBack);
  EXPECT_FALSE(fs::exists(inside));

  auto outside = writeFile(folder() / "elsewhere.md", "summary");
  LogCapture log;
  auto left = DerivedCommit::commit(output("out_3", OutputKind::summary("meeting"), outside.string()), stale);
  EXPECT_EQ(left.kind, DerivedCommit::Result::Case::leftBehind);
  EXPECT_EQ(left.path, outside.string());
  EXPECT_TRUE(left.cleanupError.starts_with("refusing to remove a derived file outside the vault: "));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(log.contains("[DerivedCommit] " + outside.string() + " left behind: commit="));
  EXPECT_TRUE(indexed().empty());
}

}  // namespace
}  // namespace tessary::docops::testing
