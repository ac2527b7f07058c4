#include "App/DocumentOperations/DocumentDeletion.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/DeletionCleanupPlan.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/SpeakerCounts.h"
#include "App/DocumentOperations/Trash.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

class DocumentDeletionTest : public LibraryTest {
 protected:
  void TearDown() override {
    setDeletionCleanupPlanFaultHook(nullptr);
    LibraryTest::TearDown();
  }
  void addNode(const std::string& id, NodePayload payload) {
    db().upsert(Node{NodeID(id), id, std::move(payload), Confidence::certain, NodeStatus::confirmed,
                     Date::fromReferenceSeconds(0), Date::fromReferenceSeconds(0)});
  }
  void cite(const std::string& node, const std::string& segment) {
    db().insert(Provenance{"p-" + node + "-" + segment, node, Provenance::RefKind::node, SegmentID(segment)});
  }
  bool nodeExists(const std::string& id) { return db().node(NodeID(id)).has_value(); }
  static Commitment commitment() {
    Commitment c;
    c.text = "Send the draft";
    return c;
  }
  // A recording with its files, side-store entries and memory.
  void addFullRecording(const std::string& id) {
    addRecording(id);
    writeFile(support() / "audio" / (id + ".wav"), "RIFF");
    writeFile(vault() / "notes" / "summaries" / (id + ".summary.md"), "summary");
    writeFile(vault() / "notes" / (id + "-other.md"), "not this recording's");
    ASSERT_TRUE(writeTitleOverride(id, "Named"));
    writeSpeakerCounts({{id, 3}, {"someone-else", 2}});
  }
};

TEST_F(DocumentDeletionTest, DeletesTheRecordingWithWhatWasTakenOnlyFromIt) {
  addFullRecording("doc-a");
  addRecording("doc-b");
  addNode("own", commitment());
  addNode("shared", commitment());
  addNode("person", Person{});
  cite("own", "doc-a-s0");
  cite("shared", "doc-a-s1");
  cite("shared", "doc-b-s0");
  cite("person", "doc-a-s0");

  auto result = deleteDocumentTransaction("doc-a");
  EXPECT_EQ(result, (DocumentDeleteResult{"doc-a", true, {}, std::nullopt}));
  EXPECT_FALSE(db().documentStrict(DocumentID("doc-a")));
  EXPECT_FALSE(nodeExists("own"));
  EXPECT_TRUE(nodeExists("shared"));
  EXPECT_TRUE(nodeExists("person"));
  EXPECT_FALSE(fs::exists(support() / "audio" / "doc-a.wav"));
  EXPECT_TRUE(fs::exists(homeTrashDirectory() / "files" / "doc-a.wav"));
  EXPECT_FALSE(fs::exists(vault() / "notes" / "summaries" / "doc-a.summary.md"));
  EXPECT_TRUE(fs::exists(vault() / "notes" / "doc-a-other.md"));
  EXPECT_FALSE(titleOverridesOrEmpty().contains("doc-a"));
  EXPECT_EQ(loadSpeakerCounts(), (SpeakerCountMap{{"someone-else", 2}}));
  EXPECT_TRUE(readDeletionCleanupPlan().empty());
}

TEST_F(DocumentDeletionTest, AFailureBeforeTheRowsAreDeletedChangesNothing) {
  struct Case {
    std::string step;  // an index step, or "plan" for the journal write
    bool planEntryStays;
  };
  for (const auto& [step, planEntryStays] : std::vector<Case>{
           {"segmentsRead", false}, {"allProvenance", false}, {"nodesRead", false}, {"plan", false},
           {"deleteDocument", false}}) {
    addFullRecording("doc-a");
    addNode("own", commitment());
    cite("own", "doc-a-s0");
    writeDeletionCleanupPlan({{"older", {}}});
    if (step == "plan") {
      setDeletionCleanupPlanFaultHook([](std::string_view, const fs::path&) { throw InjectedFault(); });
    } else {
      failIndexStep(step);
    }
    LogCapture log;
    auto result = deleteDocumentTransaction("doc-a");
    IndexDatabase::clearFaultInjector();
    setDeletionCleanupPlanFaultHook(nullptr);
    EXPECT_EQ(result, (DocumentDeleteResult{"doc-a", false, {}, "injected fault"})) << step;
    EXPECT_TRUE(db().documentStrict(DocumentID("doc-a"))) << step;
    EXPECT_NO_THROW(db().snapshot(DocumentID("doc-a"))) << step;  // no being-deleted mark left
    EXPECT_TRUE(nodeExists("own")) << step;
    EXPECT_EQ(db().allProvenance().size(), 1u) << step;
    EXPECT_TRUE(fs::exists(support() / "audio" / "doc-a.wav")) << step;
    EXPECT_EQ(readDeletionCleanupPlan(), (CleanupPlan{{"older", {}}})) << step;
    EXPECT_EQ(log.lines().size(), 1u) << step;
    EXPECT_TRUE(log.lines()[0].starts_with("[deleteDocument] doc-a ")) << step;
  }
}

TEST_F(DocumentDeletionTest, StartUpRetryFinishesCleanupsAndDropsMootPlans) {
  addFullRecording("doc-gone");
  addRecording("doc-kept");
  addNode("own", commitment());
  cite("own", "doc-gone-s0");
  // A quit after the rows were deleted, before the cleanup; and one before the rows went.
  writeDeletionCleanupPlan({{"doc-gone", {"own"}}, {"doc-kept", {}}, {"../escape", {}}});
  db().deleteDocument(DocumentID("doc-gone"));
  db().beginDeleting(DocumentID("doc-kept"));

  EXPECT_TRUE(retryPendingDeletionCleanup().empty());
  EXPECT_FALSE(nodeExists("own"));
  EXPECT_FALSE(fs::exists(support() / "audio" / "doc-gone.wav"));
  EXPECT_TRUE(db().documentStrict(DocumentID("doc-kept")));
  EXPECT_NO_THROW(db().snapshot(DocumentID("doc-kept")));  // the moot plan's mark is lifted
  EXPECT_EQ(readDeletionCleanupPlan(), (CleanupPlan{{"../escape", {}}}));  // never used as a file name
}

TEST_F(DocumentDeletionTest, RetryKeepsAPlanWhoseRecordingCannotBeRead) {
  addRecording("doc-a");
  writeDeletionCleanupPlan({{"doc-a", {}}});
  failIndexStep("documentRead");
  EXPECT_TRUE(retryPendingDeletionCleanup().empty());
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(readDeletionCleanupPlan(), (CleanupPlan{{"doc-a", {}}}));
  EXPECT_TRUE(db().documentStrict(DocumentID("doc-a")));
}

TEST_F(DocumentDeletionTest, LeftoversStayInThePlanAndAreReportedOnceByPhrase) {
  auto handles = appHandles();
  bool prepFails = true;
  handles.removeMeetingPrep = [&](const std::string&) {
    if (prepFails) throw std::runtime_error("prep store unavailable");
  };
  handles.removeRunningTranscript = [](const std::string&) { return false; };
  installAppHandles(handles);
  addRecording("doc-a");
  addRecording("doc-b");
  PlainModel model;
  model.names = {{"doc-a", "Budget review"}};

  auto results = runDocumentDeletions(model, {"doc-a", "", "doc-b"});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].pending, (std::vector<DeletedArtifact>{DeletedArtifact::prep, DeletedArtifact::workingAudio}));
  EXPECT_EQ(model.indexingProblem,
            "The library items were removed, but this is still on disk: the in-progress recording files, the meeting "
            "prep notes. Tessary will retry the cleanup — until it succeeds, that data has not been erased.");
  EXPECT_EQ(readDeletionCleanupPlan(), (CleanupPlan{{"doc-a", {}}, {"doc-b", {}}}));
  EXPECT_EQ(model.forgotten, (std::vector<std::string>{"doc-a", "doc-b"}));

  prepFails = false;
  EXPECT_EQ(retryPendingDeletionCleanup(), std::vector<DeletedArtifact>{DeletedArtifact::workingAudio});
  EXPECT_EQ(leftBehindAtStartText({DeletedArtifact::title, DeletedArtifact::recording}),
            "A recording you deleted earlier left data behind that still cannot be removed: the name you gave it, the "
            "recording.");
}

TEST_F(DocumentDeletionTest, BatchStopsAtTheFirstFailureAndLeavesLaterClaimsAlone) {
  for (const auto& id : {"doc-1", "doc-2", "doc-3"}) addRecording(id);
  auto& guard = DocumentOperations::shared();
  auto onFirst = *guard.begin(DocumentOperations::Kind::summarize, "doc-1").claim;
  auto onThird = *guard.begin(DocumentOperations::Kind::reTranscribe, "doc-3").claim;
  int deletions = 0;
  IndexDatabase::setFaultInjector([&](std::string_view step, const fs::path&) {
    if (step == "deleteDocument" && ++deletions == 2) throw InjectedFault();
  });
  PlainModel model;
  model.names = {{"doc-2", "Budget review"}};
  deleteDocuments(model, {"doc-1", "doc-2", "doc-3"});
  IndexDatabase::clearFaultInjector();

  EXPECT_EQ(model.indexingProblem,
            "Removed 1 of 3. Budget review could not be deleted and nothing was removed for it, so the remaining 1 "
            "were not attempted. Please try again.");
  EXPECT_FALSE(guard.isCurrent(onFirst));  // withdrawn: its recording was deleted
  EXPECT_TRUE(guard.isCurrent(onThird));   // never reached: keeps its claim
  EXPECT_TRUE(db().documentStrict(DocumentID("doc-2")));
  EXPECT_EQ(model.reloads, 1);
  EXPECT_EQ(model.reviewChanges, 1);
  guard.end(onThird);

  // A recording claimed after the batch started refuses the deletion.
  addRecording("doc-4");
  std::optional<DocumentOperations::Claim> late;
  IndexDatabase::setFaultInjector([&](std::string_view step, const fs::path&) {
    if (step == "segmentsRead" && !late) late = guard.begin(DocumentOperations::Kind::edit, "doc-2").claim;
  });
  auto refused = runDocumentDeletions(model, {"doc-4", "doc-2"});
  IndexDatabase::clearFaultInjector();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_TRUE(refused[0].committed);
  EXPECT_EQ(refused[1], (DocumentDeleteResult{"doc-2", false, {},
                                              "Editing is still running on this recording. Try again when it finishes."}));
  ASSERT_TRUE(late);
  guard.end(*late);

  PlainModel empty;
  empty.indexingProblem = "earlier";
  deleteDocuments(empty, {"", ""});
  EXPECT_EQ(empty.indexingProblem, "earlier");
  EXPECT_EQ(empty.reloads, 1);
  EXPECT_EQ(empty.reviewChanges, 0);
}

TEST_F(DocumentDeletionTest, SummarySentences) {
  PlainModel model;
  model.names = {{"doc-b", "Budget review"}};
  auto ok = [](std::string id, std::vector<DeletedArtifact> pending = {}) {
    return DocumentDeleteResult{std::move(id), true, std::move(pending), std::nullopt};
  };
  auto failed = [](std::string id) { return DocumentDeleteResult{std::move(id), false, {}, "reason"}; };
  struct Case {
    std::vector<DocumentDeleteResult> results;
    int requested;
    std::optional<std::string> sentence;
  };
  const std::vector<Case> cases{
      {{ok("a"), ok("b")}, 2, std::nullopt},
      {{failed("doc-b")}, 1, "Budget review could not be deleted. Nothing was removed — please try again."},
      {{failed("doc-b")}, 5,
       "Budget review could not be deleted. Nothing was removed — please try again. The other 4 were left alone."},
      {{ok("a"), ok("c"), failed("doc-b")}, 3,
       "Removed 2 of 3. Budget review could not be deleted and nothing was removed for it. Please try again."},
      {{ok("a"), ok("c"), failed("doc-b")}, 5,
       "Removed 2 of 5. Budget review could not be deleted and nothing was removed for it, so the remaining 2 were "
       "not attempted. Please try again."},
      {{ok("a", {DeletedArtifact::recording}), failed("x")}, 2,
       "Removed 1 of 2. That recording could not be deleted and nothing was removed for it. Please try again. The "
       "library item was removed, but this is still on disk: the recording. Tessary will retry the cleanup — until "
       "it succeeds, that data has not been erased."},
      {{ok("a", {DeletedArtifact::recording, DeletedArtifact::job}), ok("c", {DeletedArtifact::recording})}, 2,
       "The library items were removed, but this is still on disk: its processing record, the recording. Tessary "
       "will retry the cleanup — until it succeeds, that data has not been erased."},
  };
  for (const auto& c : cases) EXPECT_EQ(deletionSummary(model, c.results, c.requested), c.sentence);
}

TEST(DeletedArtifacts, PhraseOrder) {
  EXPECT_EQ(phrases(sortedByPhrase({DeletedArtifact::transcript, DeletedArtifact::recording, DeletedArtifact::speakers,
                                    DeletedArtifact::memory, DeletedArtifact::title, DeletedArtifact::prep,
                                    DeletedArtifact::workingAudio, DeletedArtifact::job, DeletedArtifact::job})),
            "its processing record, the in-progress recording files, the meeting prep notes, the name you gave it, the "
            "notes and action items taken from it, the pinned speaker count, the recording, the transcript and summary "
            "files");
}

}  // namespace
}  // namespace tessary::docops::testing

namespace tessary::docops::testing {
namespace {

using SideFilesTest = LibraryTest;

TEST_F(SideFilesTest, UnreadableJournalsAreMovedAsideBeforeTheyAreReplaced) {
  addRecording("doc-a");
  writeFile(deletionCleanupPlanURL(), "{broken");
  writeFile(speakerCountsURL(), "{\"doc-x\": \"three\"}");
  EXPECT_TRUE(readDeletionCleanupPlan().empty());
  EXPECT_TRUE(loadSpeakerCounts().empty());

  EXPECT_TRUE(deleteDocumentTransaction("doc-a").committed);
  SpeakerCountMap counts;
  auto outcome = setPinnedSpeakerCount(counts, 2, "doc-b", [](std::optional<int> count) {
    return DiarizationOutcome::committed(*count, count);
  });
  EXPECT_EQ(outcome, DiarizationOutcome::committed(2, 2));
  EXPECT_EQ(loadSpeakerCounts(), (SpeakerCountMap{{"doc-b", 2}}));

  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(support())) {
    if (entry.path().filename().string().find(".unreadable-") != std::string::npos) {
      aside.push_back(files::readFile(entry.path()));
    }
  }
  std::sort(aside.begin(), aside.end());
  EXPECT_EQ(aside, (std::vector<std::string>{"{\"doc-x\": \"three\"}", "{broken"}));
}

TEST_F(SideFilesTest, APinThatCannotBeSavedIsNotApplied) {
  SpeakerCountMap counts{{"doc-a", 4}};
  setSpeakerCountsFaultHook([](std::string_view, const fs::path&) { throw InjectedFault(); });
  bool identified = false;
  auto outcome = setPinnedSpeakerCount(counts, 2, "doc-a", [&](std::optional<int>) {
    identified = true;
    return DiarizationOutcome::committed(2, 2);
  });
  EXPECT_EQ(outcome, DiarizationOutcome::failed(SpeakerCorrectionFailure::writeFailed(kSpeakerCountNotSaved)));
  EXPECT_FALSE(identified);
  EXPECT_EQ(counts, (SpeakerCountMap{{"doc-a", 4}}));
  setSpeakerCountsFaultHook(nullptr);
}

}  // namespace
}  // namespace tessary::docops::testing
