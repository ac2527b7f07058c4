#include "App/DocumentOperations/LiveDocumentStore.h"

#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "LibraryFixture.h"
#include "Pipelines/Recording/MeetingPipeline.h"
#include "Storage/IndexDatabase/StaleWrite.h"

namespace tessary::docops::testing {
namespace {

using StartFailure = MeetingPipeline::StartFailure;

class LiveDocumentStoreTest : public LibraryTest {
 protected:
  // A store whose vault fails the named steps ("write", "remove").
  LiveDocumentStore storeFailingVault(std::set<std::string> steps) {
    auto failing = std::make_shared<MarkdownStore>(vault(), [steps](std::string_view step, const fs::path&) {
      if (steps.contains(std::string(step))) throw InjectedFault();
    });
    return LiveDocumentStore(AppStores::index(), failing);
  }
  LiveDocumentStore store() { return LiveDocumentStore(AppStores::index(), AppStores::markdown()); }

  fs::path savedAudio(const std::string& id) {
    return writeFile(support() / "audio" / (id + ".wav"), "RIFF audio");
  }
  std::vector<Segment> newLines(const std::string& id) { return {makeSegment(id + "-n0", id, 0, "New words.")}; }
};

TEST_F(LiveDocumentStoreTest, WritesATranscriptAsOneUnitAndIndexesIt) {
  auto doc = makeDocument("doc-a");
  auto live = store();
  live.writeTranscript(doc, "the body", newLines("doc-a"));
  EXPECT_TRUE(markdown().rawSource(doc.id)->find("the body") != std::string::npos);
  EXPECT_TRUE(db().documentStrict(doc.id));
  EXPECT_EQ(db().segments(doc.id).size(), 1u);
  EXPECT_EQ(indexed(), std::vector<std::string>{"doc-a"});
}

TEST_F(LiveDocumentStoreTest, NewRecordingWhoseRowFailsLeavesNoTraceAndKeepsItsAudioAside) {
  auto audio = savedAudio("doc-new");
  failIndexStep("upsertDocument");
  LogCapture log;
  auto live = store();
  EXPECT_THROW(live.writeTranscript(makeDocument("doc-new"), "body", newLines("doc-new")), InjectedFault);
  IndexDatabase::clearFaultInjector();
  EXPECT_FALSE(markdown().rawSource(DocumentID("doc-new")));
  EXPECT_FALSE(db().documentStrict(DocumentID("doc-new")));
  EXPECT_FALSE(fs::exists(audio));
  EXPECT_TRUE(fs::exists(LiveDocumentStore::recoveredRecording(DocumentID("doc-new"))));
  EXPECT_TRUE(log.contains("[writeTranscript] doc-new rolled back at document row: injected fault"));
}

TEST_F(LiveDocumentStoreTest, UndoThatCannotRemoveTheMarkdownSaysWhatIsLeft) {
  failIndexStep("upsertDocument");
  auto live = storeFailingVault({"remove"});
  try {
    live.writeTranscript(makeDocument("doc-new"), "body", newLines("doc-new"));
    FAIL() << "expected a failure";
  } catch (const StartFailure& failure) {
    EXPECT_EQ(failure.kind(), StartFailure::Case::rolledBackIncompletely);
    EXPECT_EQ(failure.text(), "doc-new failed at document row (injected fault) and still has its Markdown file");
  }
}

TEST_F(LiveDocumentStoreTest, ExistingRecordingWhoseLinesFailIsPutBackAsItWas) {
  addRecording("doc-old");
  auto audio = savedAudio("doc-old");
  const auto rowBefore = db().documentStrict(DocumentID("doc-old"));
  const auto markdownBefore = markdown().rawSource(DocumentID("doc-old"));
  auto changed = makeDocument("doc-old", DocumentKind::meeting, "Renamed");
  failIndexStep("insertSegments");
  auto live = store();
  EXPECT_THROW(live.writeTranscript(changed, "new body", newLines("doc-old")), InjectedFault);
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(db().documentStrict(DocumentID("doc-old"))->title, rowBefore->title);
  EXPECT_EQ(markdown().rawSource(DocumentID("doc-old")), markdownBefore);
  EXPECT_EQ(db().segments(DocumentID("doc-old")).size(), 2u);
  EXPECT_TRUE(fs::exists(audio));
}

TEST_F(LiveDocumentStoreTest, NewRecordingWhoseLinesFailListsRowThenMarkdown) {
  IndexDatabase::setFaultInjector([](std::string_view step, const fs::path&) {
    if (step == "insertSegments" || step == "deleteDocument") throw InjectedFault();
  });
  auto live = storeFailingVault({"remove"});
  try {
    live.writeTranscript(makeDocument("doc-new"), "body", newLines("doc-new"));
    FAIL() << "expected a failure";
  } catch (const StartFailure& failure) {
    EXPECT_EQ(failure.text(),
              "doc-new failed at segments (injected fault) and still has its index row and its Markdown file");
  }
}

TEST_F(LiveDocumentStoreTest, UnreadablePreviousRowStopsBeforeAnythingIsWritten) {
  addRecording("doc-old");
  const auto markdownBefore = markdown().rawSource(DocumentID("doc-old"));
  failIndexStep("documentRead");
  auto live = store();
  EXPECT_THROW(live.writeTranscript(makeDocument("doc-old"), "new body", newLines("doc-old")), InjectedFault);
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(markdown().rawSource(DocumentID("doc-old")), markdownBefore);
  EXPECT_TRUE(db().documentStrict(DocumentID("doc-old")));
}

TEST_F(LiveDocumentStoreTest, CreateUndoesTheFileWhenTheRowFails) {
  failIndexStep("upsertDocument");
  auto live = store();
  EXPECT_THROW(live.create(makeDocument("doc-c")), InjectedFault);
  EXPECT_FALSE(markdown().rawSource(DocumentID("doc-c")));
  auto stuck = storeFailingVault({"remove"});
  try {
    stuck.create(makeDocument("doc-d"));
    FAIL() << "expected a failure";
  } catch (const StartFailure& failure) {
    EXPECT_EQ(failure.text(),
              "the meeting’s Markdown file could not be removed after the document row failed: injected fault");
  }
}

TEST_F(LiveDocumentStoreTest, DeleteTriesBothRemovalsAndListsWhatFailed) {
  addRecording("doc-x");
  failIndexStep("deleteDocument");
  auto live = storeFailingVault({"remove"});
  try {
    live.deleteDocument(DocumentID("doc-x"));
    FAIL() << "expected a failure";
  } catch (const StartFailure& failure) {
    EXPECT_EQ(failure.text(), "doc-x still has its index row (injected fault) and its Markdown file");
  }
  IndexDatabase::clearFaultInjector();
  auto fine = store();
  fine.deleteDocument(DocumentID("doc-x"));
  EXPECT_FALSE(db().documentStrict(DocumentID("doc-x")));
  EXPECT_FALSE(markdown().rawSource(DocumentID("doc-x")));
}

TEST_F(LiveDocumentStoreTest, RemoveDerivedStaysInsideTheVaultAndTidiesEmptyFolders) {
  auto file = writeFile(vault() / "notes" / "summaries" / "doc-a" / "summary.md", "text");
  auto outside = writeFile(folder() / "elsewhere.md", "keep");
  auto live = store();
  live.removeDerived("");
  for (const std::string& path : {outside.string(), std::string("../elsewhere.md"), std::string("notes/../../elsewhere.md")}) {
    try {
      live.removeDerived(path);
      FAIL() << path;
    } catch (const TessaryError& e) {
      EXPECT_EQ(e.message(), "refusing to remove a derived file outside the vault: " + path);
    }
  }
  EXPECT_TRUE(fs::exists(outside));
  live.removeDerived(file.string());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(vault() / "notes"));
  EXPECT_TRUE(fs::exists(vault()));
}

TEST_F(LiveDocumentStoreTest, ReadsAndOutputs) {
  addRecording("doc-r");
  auto live = store();
  auto read = live.readSource(DocumentID("doc-r"));
  ASSERT_TRUE(read.snapshot);
  EXPECT_EQ(read.segments.size(), 2u);

  Output summary{OutputID("out_1"), DocumentID("doc-r"), OutputKind::summary("meeting"), {}, {}, Engine::gemmaE4B,
                 Date::fromReferenceSeconds(700000100)};
  Output translation = summary;
  translation.id = OutputID("out_2");
  translation.kind = OutputKind::translation(Language("fr"));
  live.recordOutput(translation);
  EXPECT_TRUE(indexed().empty());
  live.recordOutput(summary, read.snapshot);
  EXPECT_EQ(indexed(), std::vector<std::string>{"doc-r"});

  db().beginDeleting(DocumentID("doc-r"));
  EXPECT_THROW(live.readSource(DocumentID("doc-r")), indexdb::StaleWrite);
}

}  // namespace
}  // namespace tessary::docops::testing
