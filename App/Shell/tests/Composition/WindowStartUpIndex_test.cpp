// The delegate's start-up index steps over a throwaway library: the retry
// list is worked off, every document without rows gets its turns, chunks and
// representation, and a second launch finds nothing left to do.
#include "App/Shell/Composition/WindowStartUpIndex.h"

#include <gtest/gtest.h>

#include "App/DocumentOperations/AppStores.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/Memory/PendingIndex.h"
#include "App/Shell/tests/Composition/ThrowawayLibrary.h"
#include "Core/Domain/Document.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::window {
namespace {

void addRecording(const std::string& id, const std::string& line) {
  auto& index = *docops::AppStores::index();
  index.upsert(Document{.id = DocumentID(id), .kind = DocumentKind::meeting, .source = CaptureSource::live,
                        .title = "Budget review", .lang = {}, .createdAt = Date{700'000'000},
                        .updatedAt = Date{700'000'000}, .contentHash = ""});
  index.replaceSegments(DocumentID(id), {Segment{.id = SegmentID("seg_" + id), .documentID = DocumentID(id), .idx = 0,
                                                 .speaker = "Ann", .text = line}});
}

TEST(WindowStartUpIndex, TheStepsIndexWhatIsPendingOrMissingAndAreQuietOnTheNextLaunch) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-startup-index");
  ASSERT_TRUE(library.ready());
  addRecording("doc_pending", "The Lisbon budget is forty thousand euros.");
  addRecording("doc_unindexed", "We fly to Porto on the third of May.");
  memory::addPending("doc_pending");

  StartUpServices s;
  composeStartUpIndex(s);
  ASSERT_TRUE(s.reconcileInterruptedRenames && s.retryPendingIndex && s.backfillMemory && s.migrateChunks &&
              s.chunksWritten && s.migrateDocReps);

  s.reconcileInterruptedRenames();  // no renames were interrupted
  EXPECT_EQ(s.retryPendingIndex(), std::make_pair(1, 0));
  EXPECT_EQ(memory::readPendingIndex().value_or(std::set<std::string>{"unreadable"}), std::set<std::string>{});
  EXPECT_FALSE(docops::AppStores::index()->chunks(DocumentID("doc_pending")).empty());
  EXPECT_TRUE(docops::AppStores::index()->chunks(DocumentID("doc_unindexed")).empty()) << "only the listed one is retried";

  s.backfillMemory();
  s.migrateChunks();
  s.migrateDocReps();
  const auto index = docops::AppStores::index();
  EXPECT_EQ(index->allTurns().size(), 2u);
  EXPECT_FALSE(index->chunks(DocumentID("doc_unindexed")).empty());
  EXPECT_EQ(index->allDocReps().size(), 2u);

  // The next launch: nothing left, so the delegate logs nothing.
  EXPECT_EQ(s.retryPendingIndex(), std::make_pair(0, 0));
  EXPECT_EQ(s.migrateChunks(), std::make_pair(0, 0));
  EXPECT_EQ(s.chunksWritten(), 0);
  EXPECT_EQ(s.migrateDocReps(), std::make_pair(0, 0));
}

TEST(WindowStartUpIndex, AStaleChunkMigrationReportsTheChunksItWrote) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-startup-chunks");
  ASSERT_TRUE(library.ready());
  addRecording("doc_a", "The Lisbon budget is forty thousand euros.");
  StartUpServices s;
  composeStartUpIndex(s);
  // Turns exist but the chunks do not: the chunk migration builds them.
  s.backfillMemory();
  docops::AppStores::index()->dropChunks(DocumentID("doc_a"));
  const auto [rebuilt, failed] = s.migrateChunks();
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(s.chunksWritten(), static_cast<int>(docops::AppStores::index()->chunks(DocumentID("doc_a")).size()));
  EXPECT_GT(s.chunksWritten(), 0);
}

}  // namespace
}  // namespace tessary::window
