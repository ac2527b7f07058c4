#include <gtest/gtest.h>

#include "App/DocumentOperations/DictationRows.h"
#include "App/DocumentOperations/OutputReads.h"
#include "App/DocumentOperations/Trash.h"
#include "LibraryFixture.h"
#include "Modes/Dictation/VoiceModes.h"

namespace tessary::docops::testing {
namespace {

class OutputRowsTest : public LibraryTest {
 protected:
  Output output(const std::string& id, OutputKind kind, std::optional<std::string> path,
                std::optional<CleanupState> cleanup = std::nullopt, std::optional<std::string> mode = std::nullopt,
                double created = 700000100) {
    Output o{OutputID(id), DocumentID("doc-a"), std::move(kind), std::move(path), {}, Engine::gemmaE4B,
             Date::fromReferenceSeconds(created)};
    o.cleanup = cleanup;
    o.mode = std::move(mode);
    return o;
  }
  std::string file(const std::string& name, const std::string& text) {
    return writeFile(vault() / "notes" / name, text).string();
  }
};

TEST_F(OutputRowsTest, DictationProcessedView) {
  const auto cleanedFile = file("clean.md", "  Cleaned text.\n");
  const auto emptyFile = file("empty.md", " \n");
  const auto dictation = OutputKind::create("dictation");
  auto cleaned = output("o1", dictation, cleanedFile, CleanupState::cleaned, "Email");
  cleaned.templateRecipe = TemplateRecipe{1, "tpl-9", "Email", "p", "g"};
  struct Case {
    std::string name;
    std::vector<Output> outputs;
    DictationProcessedView expected;
  };
  const std::vector<Case> cases{
      {"none", {output("x", OutputKind::create("custom"), cleanedFile)}, {"", "Unknown", std::nullopt}},
      {"failed after cleaned", {cleaned, output("o2", dictation, std::nullopt, CleanupState::failed)},
       {"Cleaned text.", "Email", "tpl-9"}},
      {"failed alone", {output("o2", dictation, std::nullopt, CleanupState::failed)}, {"", "Cleanup unavailable", {}}},
      {"bypassed", {cleaned, output("o3", dictation, std::nullopt, CleanupState::bypassed)},
       {"", VoiceModes::raw().name, std::nullopt}},
      {"cleaned without mode", {output("o4", dictation, cleanedFile, CleanupState::cleaned)},
       {"Cleaned text.", "Clean", std::nullopt}},
      {"cleaned but empty", {output("o5", dictation, emptyFile, CleanupState::cleaned)},
       {"", "Cleanup unavailable", std::nullopt}},
      {"no state", {output("o6", dictation, cleanedFile)}, {"Cleaned text.", "Processed", std::nullopt}},
      {"no state, no file", {output("o7", dictation, std::nullopt)}, {"", "Unknown", std::nullopt}},
      {"outside the vault", {output("o8", dictation, "/etc/hostname", CleanupState::cleaned)},
       {"", "Cleanup unavailable", std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(dictationProcessedView(c.outputs), c.expected) << c.name;
}

TEST(DictationRows, SourceApplication) {
  auto doc = LibraryTest::makeDocument("d", DocumentKind::dictation);
  struct Case {
    std::optional<std::string> name, bundle;
    DictationSourceApp expected;
  };
  for (const auto& c : std::vector<Case>{{"Tessary", {}, {"Tessary", "waveform"}},
                                         {"Mail", "com.apple.mail", {"Mail", "app.badge"}},
                                         {"", "com.tinyspeck.slackmacgap", {"slackmacgap", "app.badge"}},
                                         {{}, "..", {"..", "app.badge"}},
                                         {"", "", {"Unknown", "questionmark.app"}}}) {
    doc.sourceAppName = c.name;
    doc.sourceAppBundleID = c.bundle;
    EXPECT_EQ(dictationSourceApp(doc), c.expected);
  }
}

TEST(DictationRows, DisplayTitles) {
  const std::string sixty = std::string(30, 'a') + " " + std::string(29, 'b');
  struct Case {
    std::string title, text, expected;
  };
  for (const auto& c : std::vector<Case>{
           {"Groceries", "milk and eggs", "Groceries"},
           {" MILK and", "milk and eggs", "milk and eggs"},
           {"", "\n  first line \nsecond", "first line"},
           {"Kept", "", "Kept"},
           {"", "", "Dictation"},
           {"", sixty, std::string(30, 'a') + "…"},
           {"", std::string(60, 'c'), std::string(48, 'c') + "…"},
       }) {
    EXPECT_EQ(dictationDisplayTitle(c.title, c.text), c.expected) << c.title << "|" << c.text;
  }
}

TEST_F(OutputRowsTest, HistoryAndRevisionReads) {
  EXPECT_EQ(fetchOutputHistory(""), OutputHistory{});
  addRecording("doc-a");
  db().upsert(output("o1", OutputKind::summary("meeting"), std::nullopt, {}, {}, 700000100));
  db().upsert(output("o2", OutputKind::translation(Language("fr")), std::nullopt, {}, {}, 700000200));
  auto history = fetchOutputHistory("doc-a");
  ASSERT_EQ(history.kind, OutputHistory::Case::loaded);
  ASSERT_EQ(history.newestFirst().size(), 2u);
  EXPECT_EQ(history.newestFirst().front().id, OutputID("o2"));
  EXPECT_TRUE(currentTranscriptRevision("doc-a"));
  EXPECT_EQ(currentTranscriptRevision("missing"), std::nullopt);

  failIndexStep("outputsRead");
  LogCapture log;
  history = fetchOutputHistory("doc-a");
  EXPECT_EQ(history.problemText(), OutputHistory::kUnreadable);
  EXPECT_TRUE(history.newestFirst().empty());
  EXPECT_TRUE(log.contains("[outputs] doc-a history unreadable: injected fault"));
  EXPECT_TRUE(fetchOutputs("doc-a", "loadMeetings").empty());
  EXPECT_TRUE(log.contains("[loadMeetings] outputs for doc-a could not be read: injected fault"));
}

TEST_F(OutputRowsTest, LatestSummaryIsTheLastStoredSummary) {
  const auto older = file("older.md", "Older summary.");
  const auto newer = file("newer.md", "\nNewer summary.\n");
  EXPECT_EQ(latestSummary({output("t", OutputKind::translation(Language("fr")), older)}), LatestSummary{});
  EXPECT_EQ(latestSummary({output("a", OutputKind::summary("meeting"), older),
                           output("b", OutputKind::summary("action_items"), newer),
                           output("t", OutputKind::translation(Language("fr")), older)}),
            (LatestSummary{"Newer summary.", false}));
  EXPECT_EQ(latestSummary({output("c", OutputKind::summary("soap"), newer)}), (LatestSummary{"Newer summary.", true}));
  EXPECT_EQ(latestSummary({output("d", OutputKind::summary("soap"), std::nullopt)}), LatestSummary{});
}

TEST_F(OutputRowsTest, RemovingAnOutputMovesItsFileToTheTrash) {
  addRecording("doc-a");
  const auto relative = std::string("notes/summary-1.md");
  writeFile(vault() / relative, "Summary.");
  auto summary = output("o1", OutputKind::summary("meeting"), relative);
  db().upsert(summary);
  deleteOutputRow(summary);
  EXPECT_TRUE(db().outputs(DocumentID("doc-a")).empty());
  EXPECT_EQ(removeOutputFile(summary), std::nullopt);
  EXPECT_FALSE(fs::exists(vault() / relative));
  const auto trash = homeTrashDirectory();
  EXPECT_TRUE(fs::exists(trash / "files" / "summary-1.md"));
  auto info = files::readFile(trash / "info" / "summary-1.md.trashinfo");
  EXPECT_NE(info.find("[Trash Info]\nPath=" + (vault() / relative).string()), std::string::npos);

  EXPECT_EQ(removeOutputFile(summary), std::nullopt);  // already gone
  writeFile(vault() / relative, "Again.");
  EXPECT_EQ(removeOutputFile(summary), std::nullopt);
  EXPECT_TRUE(fs::exists(trash / "files" / "summary-1 2.md"));

  auto outside = writeFile(folder() / "outside.md", "x");
  auto stray = output("o2", OutputKind::summary("meeting"), outside.string());
  EXPECT_EQ(removeOutputFile(stray), "refusing to remove a derived file outside the vault: " + outside.string());
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(OutputRowsTest, FailedRowDeletionLeavesTheFile) {
  const auto path = file("keep.md", "x");
  failIndexStep("deleteOutput");
  EXPECT_THROW(deleteOutputRow(output("o1", OutputKind::summary("meeting"), path)), InjectedFault);
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace tessary::docops::testing
