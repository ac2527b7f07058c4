#include "App/DocumentOperations/ManualTitles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "App/AppModel/Model/SideStores.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

class ManualTitlesTest : public LibraryTest {
 protected:
  fs::path file() { return titleOverridesURL(); }
  std::string fileText() { return files::readFile(file()); }
};

TEST_F(ManualTitlesTest, WriteTitleOverrideKeepsTrimmedTitlesAndNeverEmptiesOne) {
  EXPECT_TRUE(writeTitleOverride("doc-1", "  Budget  review \n"));
  EXPECT_TRUE(writeTitleOverride("doc-2", "Other"));
  EXPECT_FALSE(writeTitleOverride("doc-1", " \n\t"));
  EXPECT_EQ(titleOverridesOrEmpty(), (TitleMap{{"doc-1", "Budget  review"}, {"doc-2", "Other"}}));
  EXPECT_TRUE(writeTitleOverride("doc-1", "Second"));
  EXPECT_EQ(manualTitleOverride("doc-1"), "Second");
  EXPECT_EQ(manualTitleOverride("doc-3"), std::nullopt);
  EXPECT_TRUE(ManualTitles::isManual("doc-2"));
  EXPECT_FALSE(ManualTitles::isManual("doc-3"));
  EXPECT_TRUE(removeTitleOverride("doc-2"));
  EXPECT_EQ(titleOverridesOrEmpty(), (TitleMap{{"doc-1", "Second"}}));
}

TEST_F(ManualTitlesTest, UnreadableFileIsNeverRewritten) {
  for (const std::string& content : {std::string(""), std::string("[1,2]"), std::string("{\"doc-1\": 3}"),
                                     std::string("{not json")}) {
    writeFile(file(), content);
    LogCapture log;
    EXPECT_FALSE(writeTitleOverride("doc-1", "Title")) << content;
    EXPECT_TRUE(log.contains("[titleOverrides] doc-1 NOT renamed — the file could not be read, so it was left alone: "));
    EXPECT_FALSE(removeTitleOverride("doc-1"));
    EXPECT_TRUE(titleOverridesOrEmpty().empty());
    EXPECT_TRUE(log.contains("[titleOverrides] unreadable — renames will not show: "));
    EXPECT_TRUE(ManualTitles::isManual("anything"));
    EXPECT_TRUE(log.contains("[ManualTitles] unreadable — treating anything as manually named so auto-titling "
                             "cannot overwrite it: "));
    EXPECT_EQ(fileText(), content);

    PlainModel model;
    model.rows["row"] = "doc-1";
    renameDocument(model, "row", "New name");
    EXPECT_EQ(model.problems, std::vector<std::string>{"Your renamed titles couldn’t be read, so nothing was changed — "
                                                       "the existing file was left alone."});
    EXPECT_EQ(model.shown["row"], "New name");
    EXPECT_EQ(fileText(), content);
  }
}

TEST_F(ManualTitlesTest, RenameStoresTheTitleThenCommitsItToTheIndexInOrder) {
  addRecording("doc-1");
  PlainModel model;
  model.rows = {{"row-1", "doc-1"}, {"row-demo", std::nullopt}};

  renameDocument(model, "row-1", "   ");  // blank: nothing at all
  EXPECT_TRUE(model.shown.empty());
  renameDocument(model, "row-demo", "Shown only");
  EXPECT_EQ(model.shown["row-demo"], "Shown only");
  EXPECT_FALSE(fs::exists(file()));

  renameDocument(model, "row-1", " First name ");
  renameDocument(model, "row-1", "Second name");
  awaitRenameCommit("doc-1");
  EXPECT_EQ(db().documentStrict(DocumentID("doc-1"))->title, "Second name");
  EXPECT_EQ(model.titles, (TitleMap{{"doc-1", "Second name"}}));
  EXPECT_EQ(model.reviewChanges, 2);
  EXPECT_EQ(indexed(), (std::vector<std::string>{"doc-1", "doc-1"}));
}

TEST_F(ManualTitlesTest, RenameKeepsTitlesStoredSinceTheModelReadTheFile) {
  addRecording("doc-1");
  PlainModel model;  // its copy is empty: read before the write below
  model.rows = {{"row-1", "doc-1"}};
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) writeTitleOverride("meeting-" + std::to_string(i % 5), "Typed title");
  });
  for (int i = 0; i < 20; ++i) renameDocument(model, "row-1", "Name " + std::to_string(i));
  stop = true;
  writer.join();
  EXPECT_TRUE(writeTitleOverride("meeting-last", "Typed last"));
  renameDocument(model, "row-1", "Final");
  auto titles = titleOverridesOrEmpty();
  EXPECT_EQ(titles["doc-1"], "Final");
  EXPECT_EQ(titles["meeting-last"], "Typed last");
  EXPECT_EQ(titles.size(), 1u + 1u + 5u);
  awaitRenameCommit("doc-1");
}

TEST_F(ManualTitlesTest, CommitWritesOnlyTheTitleAndNeverRevivesADeletedRecording) {
  addRecording("doc-1");
  EXPECT_TRUE(ManualTitles::commitCanonicalTitle("Weekly sync", "doc-1"));  // already the title
  EXPECT_TRUE(indexed().empty());
  EXPECT_FALSE(ManualTitles::commitCanonicalTitle("Title", "gone"));

  std::vector<std::pair<std::string, std::string>> failures;
  ManualTitles::setOnCommitFailure([&](const std::string& id, const std::string& t) { failures.emplace_back(id, t); });
  failIndexStep("updateTitle");
  LogCapture log;
  EXPECT_FALSE(ManualTitles::commitCanonicalTitle("New", "doc-1"));
  EXPECT_TRUE(log.contains("[ManualTitles] canonical title NOT committed for doc-1: injected fault"));
  EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{{"doc-1", "New"}}));
  ManualTitles::setOnCommitFailure(nullptr);
  IndexDatabase::clearFaultInjector();

  // Start-up repair: the stored title reaches the row; demo ids and missing rows are skipped.
  ASSERT_TRUE(writeTitleOverride("doc-1", "New"));
  ASSERT_TRUE(writeTitleOverride("demo:sample", "Demo"));
  ASSERT_TRUE(writeTitleOverride("gone", "Gone"));
  auto counts = ManualTitles::reconcileInterruptedRenames();
  EXPECT_EQ(counts, std::make_pair(1, 0));
  EXPECT_TRUE(log.contains("[ManualTitles] reconciled interrupted rename for doc-1"));
  EXPECT_EQ(db().documentStrict(DocumentID("doc-1"))->title, "New");
  EXPECT_FALSE(db().documentStrict(DocumentID("gone")));
}

TEST(ManualTitleTexts, ProblemSentences) {
  EXPECT_EQ(canonicalTitleFailureText("Q3 plan"),
            "\"Q3 plan\" was saved, but the search index could not be updated yet — searching for the new name may "
            "not find it until Tessary is restarted.");
  EXPECT_EQ(indexFailureText(std::nullopt),
            "a record was saved, but its search index could not be updated — it may not appear in search or memory "
            "until it is reprocessed.");
}

}  // namespace
}  // namespace tessary::docops::testing
