#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using StaleWrite = IndexDatabase::StaleWrite;

class FreshnessTest : public IndexDatabaseTest {
 protected:
  FreshnessTest() { db().upsert(makeDocument("doc_1")); }

  // A guarded write: it succeeds only while the snapshot is current.
  void guardedWrite(const SourceSnapshot& snapshot) {
    db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_new", "doc_1", 0, "new words")}, snapshot);
  }

  template <class Operation>
  void expectStale(Operation operation, StaleWrite::Case kind, const std::string& sentence) {
    try {
      operation();
      ADD_FAILURE() << "expected the refusal \"" << sentence << "\"";
    } catch (const StaleWrite& error) {
      EXPECT_EQ(error.kind(), kind);
      EXPECT_EQ(error.text(), sentence);
      EXPECT_STREQ(error.what(), sentence.c_str());
    }
  }
};

TEST_F(FreshnessTest, FirstUpsertGivesGenerationOneAndRevisionZero) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  EXPECT_EQ(snapshot, (SourceSnapshot{DocumentID("doc_1"), 1, 0}));
  EXPECT_EQ(db().currentGeneration(DocumentID("doc_1")), 1);
  EXPECT_EQ(db().currentGeneration(DocumentID("doc_missing")), std::nullopt);
}

TEST_F(FreshnessTest, RenameOrSummaryDoesNotMakeASnapshotStale) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().upsert(makeDocument("doc_1", "Renamed"));
  db().upsert(makeOutput("out_1", "doc_1"));
  EXPECT_EQ(db().currentGeneration(DocumentID("doc_1")), 3);
  guardedWrite(snapshot);
  EXPECT_EQ(rowCount("segments"), 1);
}

TEST_F(FreshnessTest, TranscriptChangeRefusesTheWriteAndChangesNothing) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_a", "doc_1", 0, "first take")});
  expectStale([&] { guardedWrite(snapshot); }, StaleWrite::Case::transcriptChanged,
              "The transcript changed while this was running, so the result wasn't saved.");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM segments"), "seg_a");
  EXPECT_EQ(scalarInt("SELECT source_generation * 10 + transcript_revision FROM documents"), 21);
}

TEST_F(FreshnessTest, DeletingMarkRefusesSnapshotsAndGuardedWritesUntilCleared) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().beginDeleting(DocumentID("doc_1"));
  db().beginDeleting(DocumentID("doc_1"));  // marking again succeeds
  const std::string sentence = "That recording is being deleted.";
  expectStale([&] { db().snapshot(DocumentID("doc_1")); }, StaleWrite::Case::documentUnavailable, sentence);
  expectStale([&] { guardedWrite(snapshot); }, StaleWrite::Case::documentUnavailable, sentence);
  EXPECT_EQ(rowCount("segments"), 0);

  db().clearDeleting(DocumentID("doc_1"));
  EXPECT_NO_THROW(db().snapshot(DocumentID("doc_1")));
  EXPECT_NO_THROW(guardedWrite(snapshot));
}

TEST_F(FreshnessTest, MissingDocumentSentences) {
  expectStale([&] { db().beginDeleting(DocumentID("doc_missing")); }, StaleWrite::Case::documentUnavailable,
              "That recording is no longer here.");
  expectStale([&] { db().snapshot(DocumentID("doc_missing")); }, StaleWrite::Case::documentUnavailable,
              "That recording is no longer here.");
  db().clearDeleting(DocumentID("doc_missing"));  // no row: nothing happens, nothing fails

  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().deleteDocument(DocumentID("doc_1"));
  expectStale([&] { guardedWrite(snapshot); }, StaleWrite::Case::documentUnavailable,
              "That recording was deleted while this was running.");
}

TEST_F(FreshnessTest, UnguardedWriteIsStoredWhateverTheState) {
  db().beginDeleting(DocumentID("doc_1"));
  db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_a", "doc_1", 0, "words")});
  EXPECT_EQ(rowCount("segments"), 1);
}

// A documents table whose counters may be NULL (as a hand-made or damaged
// file could have): the guard must refuse rather than guess.
TEST(FreshnessUnreadableTest, NullCountersAreRefused) {
  TemporaryFolder folder;
  const auto path = folder.path() / "tessary.sqlite";
  {
    auto loose = sqlite::Connection::open(path.string());
    loose.executeScript(
        "CREATE TABLE documents(id TEXT PRIMARY KEY, json TEXT, created_at DOUBLE, updated_at DOUBLE, "
        "source_generation INTEGER, transcript_revision INTEGER, deleting INTEGER)");
  }
  IndexDatabase db(path);
  auto raw = sqlite::Connection::open(path.string());
  const SourceSnapshot snapshot{DocumentID("doc_1"), 0, 0};
  struct Case {
    const char* row;
    StaleWrite expected;
  };
  const Case cases[] = {
      {"INSERT INTO documents VALUES('doc_1', '{}', 0, 0, NULL, 0, 0)",
       StaleWrite::revisionUnreadable("That recording's state couldn't be read, so nothing was changed.")},
      {"INSERT INTO documents VALUES('doc_1', '{}', 0, 0, 0, NULL, 0)",
       StaleWrite::revisionUnreadable(
           "That transcript's revision couldn't be read, so nothing was changed.")},
      {"INSERT INTO documents VALUES('doc_1', '{}', 0, 0, NULL, NULL, NULL)",
       StaleWrite::revisionUnreadable("That recording's state couldn't be read, so nothing was changed.")},
  };
  for (const Case& c : cases) {
    raw.executeScript("DELETE FROM documents");
    raw.executeScript(c.row);
    try {
      db.replaceSegments(DocumentID("doc_1"), {}, snapshot);
      ADD_FAILURE() << c.row;
    } catch (const StaleWrite& error) {
      EXPECT_EQ(error, c.expected) << c.row;
    }
  }
  // A snapshot reads NULL counters as 0.
  EXPECT_EQ(db.snapshot(DocumentID("doc_1")), snapshot);
}

}  // namespace
}  // namespace tessary::testing
