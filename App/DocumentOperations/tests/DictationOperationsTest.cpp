#include "App/DocumentOperations/DictationOperations.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/AudioOwner.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

class DictationOperationsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    addRecording("doc-d", DocumentKind::dictation, {"um send the notes"});
    model.dictationRows["row-d"] = {"um send the notes", "Send the notes.", "Polish", std::string("doc-d"), std::nullopt};
    model.dictationRows["row-demo"] = {"demo words", "Demo words.", "Polish", std::nullopt, std::nullopt};
  }
  std::vector<Output> outputs() { return db().outputs(DocumentID("doc-d")); }
  PlainModel model;
  SummaryTemplate bullets{"a1b2c3d4-0000-4000-8000-00000000abcd", "Bullets", "Notes", "Make bullets.", false};
};

TEST_F(DictationOperationsTest, Reformatting) {
  auto cleaned = [](const std::string&, const std::string& mode) {
    return DictationCleanupResult{mode, CleanupState::cleaned, "Dear team, send the notes."};
  };
  reprocessDictation(model, cleaned, "row-d", "Email");
  EXPECT_EQ(model.shownModes, (std::vector<std::string>{"Email…", "Email"}));
  EXPECT_EQ(model.dictationRows["row-d"].processed, "Dear team, send the notes.");
  EXPECT_EQ(model.reprocessing, std::nullopt);

  reprocessDictation(model, [](const std::string&, const std::string&) {
    return DictationCleanupResult{"Raw", CleanupState::bypassed, ""};
  }, "row-d", "Raw");
  EXPECT_EQ(model.dictationRows["row-d"].processed, "");
  EXPECT_EQ(model.dictationRows["row-d"].mode, "Raw");
  EXPECT_EQ(outputs().back().cleanup, CleanupState::bypassed);

  model.dictationRows["row-d"].processed = "Kept.";
  model.dictationRows["row-d"].mode = "Polish";
  reprocessDictation(model, [](const std::string&, const std::string&) {
    return DictationCleanupResult{"Email", CleanupState::failed, ""};
  }, "row-d", "Email");
  EXPECT_EQ(model.dictationRows["row-d"].processed, "Kept.");
  EXPECT_EQ(model.dictationRows["row-d"].mode, "Polish");
  EXPECT_EQ(model.dictationProblem, "That reformat couldn’t run. The previous version is unchanged — try again.");
  EXPECT_EQ(outputs().back().cleanup, CleanupState::failed);

  // All data deleted while the text was processed: nothing saved, nothing shown.
  const auto count = outputs().size();
  model.dictationProblem.reset();
  reprocessDictation(model, [&](const std::string&, const std::string& mode) {
    VaultWriters::shared().beginErasure();
    return DictationCleanupResult{mode, CleanupState::cleaned, "Lost."};
  }, "row-d", "Email");
  EXPECT_EQ(outputs().size(), count);
  EXPECT_EQ(model.dictationRows["row-d"].processed, "Kept.");
  EXPECT_EQ(model.dictationProblem, std::nullopt);

  // A second change while one runs: ignored; a sample row: nothing.
  model.reprocessing = "row-other";
  reprocessDictation(model, cleaned, "row-d", "Email");
  model.reprocessing.reset();
  reprocessDictation(model, cleaned, "row-demo", "Email");
  EXPECT_EQ(outputs().size(), count);
}

TEST_F(DictationOperationsTest, HandEdits) {
  setDictationProcessed(model, "row-demo", "Typed.");
  EXPECT_EQ(model.dictationRows["row-demo"].mode, "Edited");
  setDictationProcessed(model, "row-d", "My own words.");
  EXPECT_EQ(model.dictationRows["row-d"].processed, "My own words.");
  EXPECT_EQ(outputs().back().mode, "Edited");

  model.reprocessing = "row-other";
  setDictationProcessed(model, "row-d", "Again.");
  EXPECT_EQ(model.dictationProblem, "Another change is still running on this dictation — try again in a moment.");
  model.reprocessing.reset();

  failIndexStep("upsertOutput");
  setDictationProcessed(model, "row-d", "Not stored.");
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(model.dictationProblem, "That edit couldn’t be saved. The previous version is unchanged.");
  EXPECT_EQ(model.dictationRows["row-d"].processed, "My own words.");

  db().deleteDocument(DocumentID("doc-d"));
  setDictationProcessed(model, "row-d", "Too late.");
  EXPECT_EQ(model.dictationProblem, "Your data was deleted, so that edit was not saved — the item it belonged to is gone.");
}

TEST_F(DictationOperationsTest, TemplateTransformations) {
  applyDictationTemplate(model, [](const std::string&, const std::string&) { return std::string(" - send notes \n"); },
                         "row-d", bullets);
  EXPECT_EQ(model.dictationRows["row-d"].processed, "- send notes");
  EXPECT_EQ(model.dictationRows["row-d"].mode, "Bullets");
  EXPECT_EQ(model.dictationRows["row-d"].templateID, "A1B2C3D4-0000-4000-8000-00000000ABCD");
  EXPECT_EQ(outputs().back().templateRecipe->templateID, "A1B2C3D4-0000-4000-8000-00000000ABCD");

  applyDictationTemplate(model, [](const std::string&, const std::string&) { return std::string(" "); }, "row-d",
                         bullets);
  EXPECT_EQ(model.dictationProblem, "That transformation couldn’t run. The previous version is unchanged.");
  EXPECT_EQ(model.dictationRows["row-d"].mode, "Bullets");

  // The transcript changed while rewriting: the stale commit is refused.
  applyDictationTemplate(model, [this](const std::string&, const std::string&) {
    db().insert({makeSegment("later", "doc-d", 5, "more words")});
    return std::string("- stale");
  }, "row-d", bullets);
  EXPECT_EQ(model.dictationProblem, "That transformation couldn’t be saved. The previous version is unchanged.");
  EXPECT_EQ(model.dictationRows["row-d"].processed, "- send notes");

  applyDictationTemplate(model, [](const std::string&, const std::string&) { return std::string("- demo"); }, "row-demo",
                         bullets);
  EXPECT_EQ(model.dictationRows["row-demo"].processed, "- demo");
  EXPECT_EQ(model.reprocessing, std::nullopt);
}

}  // namespace
}  // namespace tessary::docops::testing
