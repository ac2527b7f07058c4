#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "ChunkTestSupport.h"
#include "Core/Text/TextNormalizer.h"

namespace tessary::testing {
namespace {

using StaleGenerationError = IndexDatabase::StaleGenerationError;

class ChunkOperationsTest : public RetrievalTest {
 protected:
  ChunkOperationsTest() {
    addDocument("doc_a", 5, 700000000);
    addDocument("doc_b", 2, 700000100, DocumentKind::dictation);
  }

  DocumentID a{"doc_a"};
  DocumentID b{"doc_b"};

  void writeFourChunks() {
    db().replaceChunks(a, 5,
                       {chunk("doc_a", 0, "Opening remarks"), chunk("doc_a", 1, "Budget for Lisbon"),
                        chunk("doc_a", 2, "Hiring plan"), chunk("doc_a", 3, "Wrap up")});
  }
};

TEST_F(ChunkOperationsTest, RoundTripKeepsEveryFieldInItsStoredForm) {
  ChunkRow full = chunk("doc_a", 0, "Revenue grew 5% in Q3");
  full.indexText = "Weekly sync — Ana: Revenue grew 5% in Q3";
  full.segmentIDs = {"seg_1", "seg_2"};
  full.speakers = {"Ana", "Ben"};
  full.tsStart = 12.25;
  full.tsEnd = 40.5;
  full.embedding = std::vector<float>{0.25f, -0.5f, 1e-7f};
  full.embDim = 3;
  ChunkRow bare = chunk("doc_a", 1, "No extras", std::nullopt);
  db().replaceChunks(a, 5, {full, bare});

  full.docCreatedAt = created(700000000);
  bare.docCreatedAt = created(700000000);
  EXPECT_EQ(db().chunks(a), (std::vector<ChunkRow>{full, bare}));

  EXPECT_EQ(scalarText("SELECT segment_ids FROM chunks WHERE id = ?", full.id), "[\"seg_1\",\"seg_2\"]");
  EXPECT_EQ(scalarText("SELECT speakers FROM chunks WHERE id = ?", bare.id), "[]");
  EXPECT_EQ(scalarInt("SELECT length(embedding) FROM chunks WHERE id = ?", full.id), 12);
  EXPECT_EQ(scalarInt("SELECT embedding IS NULL FROM chunks WHERE id = ?", bare.id), 1);
  EXPECT_EQ(scalarInt("SELECT built_generation FROM chunks WHERE id = ?", full.id), 5);
  EXPECT_EQ(scalarInt("SELECT valid FROM chunks WHERE id = ?", full.id), 1);
  // The full-text row holds the index text as the search normaliser rewrites it.
  EXPECT_EQ(scalarText("SELECT text FROM fts_chunks WHERE chunk_id = ?", full.id),
            TextNormalizer::forSearch(full.indexText));
}

TEST_F(ChunkOperationsTest, AnEmptyEmbeddingReadsBackAbsentWhileItsDimensionStays) {
  ChunkRow row = chunk("doc_a", 0, "Empty vector", std::vector<float>{});
  row.embDim = 7;
  db().replaceChunks(a, 5, {row});
  const auto rows = db().chunks(a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].embedding, std::nullopt);
  EXPECT_EQ(rows[0].embDim, 7);
}

TEST_F(ChunkOperationsTest, ReaderToleratesDamagedOptionalColumns) {
  db().replaceChunks(a, 5, {chunk("doc_a", 0, "Damaged")});
  execute("UPDATE chunks SET segment_ids = 'not json', speakers = '[1, 2]', embedding = X'0000803F0000'");
  execute("UPDATE documents SET created_at = NULL WHERE id = 'doc_a'");
  const auto rows = db().chunks(a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].segmentIDs.empty());
  EXPECT_TRUE(rows[0].speakers.empty());
  EXPECT_EQ(rows[0].embedding, std::vector<float>{1.0f});
  EXPECT_EQ(rows[0].docCreatedAt, Date::fromUnixSeconds(0));
}

TEST_F(ChunkOperationsTest, ReplaceRebuildsTheWholeDocumentAndItsFullTextRows) {
  writeFourChunks();
  db().replaceChunks(b, 2, {chunk("doc_b", 0, "Other document")});
  db().replaceChunks(a, 5, {chunk("doc_a", 0, "Rebuilt passage")});
  EXPECT_EQ(idsOf(db().chunks(a)), std::vector<std::string>{"doc_a#0"});
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM fts_chunks WHERE chunk_id LIKE 'doc_a#%'"), 1);
  EXPECT_EQ(idsOf(db().chunks(b)), std::vector<std::string>{"doc_b#0"});

  db().replaceChunks(a, 5, {});
  EXPECT_EQ(db().chunkCount(a), 0);
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM fts_chunks WHERE chunk_id LIKE 'doc_a#%'"), 0);
  EXPECT_EQ(db().chunkCount(b), 1);
}

TEST_F(ChunkOperationsTest, StaleGenerationIsRefusedAndTheEarlierRowsStayServed) {
  writeFourChunks();
  struct Case {
    std::string document;
    std::int64_t generation;
    StaleGenerationError expected;
  };
  const Case cases[] = {
      {"doc_a", 4, StaleGenerationError(4, 5)},
      {"doc_a", 6, StaleGenerationError(6, 5)},
      {"doc_missing", 1, StaleGenerationError(1, std::nullopt)},
  };
  for (const Case& c : cases) {
    try {
      db().replaceChunks(DocumentID(c.document), c.generation, {chunk(c.document, 0, "stale")});
      ADD_FAILURE() << c.document << " at " << c.generation << " was written";
    } catch (const StaleGenerationError& error) {
      EXPECT_EQ(error, c.expected);
    }
  }
  EXPECT_EQ(db().chunks(a).size(), 4u);
  EXPECT_EQ(rowCount("chunks"), 4);
  EXPECT_EQ(rowCount("fts_chunks"), 4);
}

TEST_F(ChunkOperationsTest, ADuplicateIDFailsTheWholeReplace) {
  writeFourChunks();
  EXPECT_THROW(db().replaceChunks(a, 5, {chunk("doc_a", 0, "one"), chunk("doc_a", 0, "two")}), sqlite::Error);
  EXPECT_EQ(idsOf(db().chunks(a)), (std::vector<std::string>{"doc_a#0", "doc_a#1", "doc_a#2", "doc_a#3"}));
  EXPECT_EQ(rowCount("fts_chunks"), 4);
}

// Rows that stop being served: quarantined, or built for a generation the
// document has left. Every serving read must leave them out; the counts
// still see them.
TEST_F(ChunkOperationsTest, UnservedRowsAreLeftOutOfEveryServingRead) {
  struct Case {
    const char* name;
    std::function<void()> makeUnserved;
  };
  const Case cases[] = {
      {"quarantined", [this] { db().quarantineChunks(a); }},
      {"stale generation", [this] { db().upsert(makeDocument("doc_a")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setGeneration("doc_a", 5);
    writeFourChunks();
    db().replaceDocRep(a, 5, docRep("doc_a", "Budget review"));
    ASSERT_EQ(db().allChunks().size(), 4u);
    ASSERT_EQ(db().chunkFTS("budget", 20).size(), 1u);
    ASSERT_TRUE(db().indexIsCurrent(a, 5, 1, std::nullopt));

    c.makeUnserved();

    EXPECT_TRUE(db().allChunks().empty());
    EXPECT_TRUE(db().chunks(a).empty());
    EXPECT_TRUE(db().neighborChunks("doc_a", 1, 1).empty());
    EXPECT_TRUE(db().chunkFTS("budget", 20).empty());
    EXPECT_FALSE(db().chunkedDocumentIDs().contains("doc_a"));
    EXPECT_FALSE(db().indexIsCurrent(a, db().currentGeneration(a).value(), 1, std::nullopt));
    EXPECT_EQ(db().chunkCount(a), 4);
    EXPECT_EQ(db().chunkEmbVersionCounts(), (std::map<std::string, std::int64_t>{{"contextual-1", 4}}));
  }
}

TEST_F(ChunkOperationsTest, QuarantineAndDropRemoveTheDocumentRepresentation) {
  writeFourChunks();
  db().replaceDocRep(a, 5, docRep("doc_a", "Budget review"));
  db().quarantineChunks(a);
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM chunks WHERE valid = 0"), 4);
  EXPECT_EQ(rowCount("fts_chunks"), 4);  // left for the join to exclude
  EXPECT_EQ(rowCount("doc_reps"), 0);
  EXPECT_EQ(rowCount("fts_doc_reps"), 0);

  db().replaceDocRep(a, 5, docRep("doc_a", "Budget review"));
  db().dropChunks(a);
  EXPECT_EQ(rowCount("chunks"), 0);
  EXPECT_EQ(rowCount("fts_chunks"), 0);
  EXPECT_EQ(rowCount("doc_reps"), 0);
  EXPECT_EQ(rowCount("fts_doc_reps"), 0);
}

TEST_F(ChunkOperationsTest, AFailingHookFailsTheWriteAndChangesNothing) {
  writeFourChunks();
  db().replaceDocRep(a, 5, docRep("doc_a", "Budget review"));

  failAtStep("replaceChunks");
  EXPECT_THROW(db().replaceChunks(a, 5, {}), std::runtime_error);
  failAtStep("quarantineChunks");
  EXPECT_THROW(db().quarantineChunks(a), std::runtime_error);
  failAtStep("dropChunks");
  EXPECT_THROW(db().dropChunks(a), std::runtime_error);
  IndexDatabase::clearFaultInjector();

  EXPECT_EQ(db().chunks(a).size(), 4u);
  EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM chunks WHERE valid = 1"), 4);
  EXPECT_EQ(rowCount("doc_reps"), 1);
}

TEST_F(ChunkOperationsTest, IndexIsCurrentNeedsEveryRowValidCurrentAndEmbedded) {
  struct Case {
    const char* name;
    std::vector<ChunkRow> rows;
    std::int64_t schemaVersion;
    std::optional<std::string> hash;
    bool expected;
  };
  const Case cases[] = {
      {"no rows", {}, 1, std::nullopt, false},
      {"all embedded", {chunk("doc_a", 0, "x"), chunk("doc_a", 1, "y")}, 1, std::nullopt, true},
      {"matching hash", {chunk("doc_a", 0, "x")}, 1, "hash-doc_a", true},
      {"other hash", {chunk("doc_a", 0, "x")}, 1, "hash-other", false},
      {"other schema", {chunk("doc_a", 0, "x")}, 2, std::nullopt, false},
      {"one without embedding",
       {chunk("doc_a", 0, "x"), chunk("doc_a", 1, "y", std::nullopt)},
       1,
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    db().replaceChunks(a, 5, c.rows);
    EXPECT_EQ(db().indexIsCurrent(a, 5, c.schemaVersion, c.hash), c.expected) << c.name;
  }
  db().replaceChunks(a, 5, {chunk("doc_a", 0, "x")});
  EXPECT_FALSE(db().indexIsCurrent(a, 4, 1, std::nullopt)) << "another generation";
  // Rows without an embedding are served all the same.
  db().replaceChunks(a, 5, {chunk("doc_a", 0, "x", std::nullopt)});
  EXPECT_EQ(db().allChunks().size(), 1u);
}

TEST_F(ChunkOperationsTest, DocumentsNeedingChunks) {
  addDocument("doc_blank", 1);
  addDocument("doc_current", 3);
  addDocument("doc_other_hash", 1);
  addSegment("s1", "doc_a", 0, "Hello there");
  addSegment("s2", "doc_blank", 0, "   ");
  addSegment("s3", "doc_current", 0, "Current words");
  addSegment("s4", "doc_other_hash", 0, "Changed words");
  db().replaceChunks(DocumentID("doc_current"), 3, {chunk("doc_current", 0, "Current words")});
  db().replaceChunks(DocumentID("doc_other_hash"), 1, {chunk("doc_other_hash", 0, "Changed words")});

  const std::map<std::string, std::string> hashes = {
      {"doc_current", "hash-doc_current"}, {"doc_other_hash", "a newer hash"}, {"doc_blank", "h"}};
  auto needing = db().documentsNeedingChunks(1, hashes);
  std::sort(needing.begin(), needing.end(),
            [](const DocumentID& x, const DocumentID& y) { return x.rawValue() < y.rawValue(); });
  // doc_a has no entry in the map; doc_blank has only blank segments.
  EXPECT_EQ(needing, (std::vector<DocumentID>{a, DocumentID("doc_other_hash")}));
}

TEST_F(ChunkOperationsTest, DocumentsNeedingChunksFallsBackToEveryDocumentWithSegmentsAndLogs) {
  addSegment("s1", "doc_a", 0, "Hello there");
  addSegment("s2", "doc_b", 0, " ");
  execute("DROP TABLE documents");
  LogCapture log;
  auto needing = db().documentsNeedingChunks(1, {});
  std::sort(needing.begin(), needing.end(),
            [](const DocumentID& x, const DocumentID& y) { return x.rawValue() < y.rawValue(); });
  EXPECT_EQ(needing, (std::vector<DocumentID>{a, b}));
  EXPECT_TRUE(log.contains("[chunks] freshness query FAILED — reporting all documents as needing chunks: "));
}

TEST_F(ChunkOperationsTest, NeighborChunksLieWithinTheRadiusWithoutTheCentre) {
  writeFourChunks();
  struct Case {
    std::int64_t idx;
    std::int64_t radius;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 0, {}},
      {0, 1, {"doc_a#1"}},
      {2, 2, {"doc_a#0", "doc_a#1", "doc_a#3"}},
      {3, std::numeric_limits<std::int64_t>::max(), {"doc_a#0", "doc_a#1", "doc_a#2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idsOf(db().neighborChunks("doc_a", c.idx, c.radius)), c.expected) << c.idx << "±" << c.radius;
  }
}

TEST_F(ChunkOperationsTest, ChunkedDocumentIDsNeedNoEmbedding) {
  db().replaceChunks(b, 2, {chunk("doc_b", 0, "plain", std::nullopt)});
  EXPECT_EQ(db().chunkedDocumentIDs(), std::set<std::string>{"doc_b"});
}

TEST_F(ChunkOperationsTest, EmbeddingVersionCountsGroupMissingVersionsUnderNone) {
  db().replaceChunks(a, 5, {chunk("doc_a", 0, "x"), chunk("doc_a", 1, "y", std::nullopt)});
  db().replaceChunks(b, 2, {chunk("doc_b", 0, "z", std::nullopt)});
  EXPECT_EQ(db().chunkEmbVersionCounts(),
            (std::map<std::string, std::int64_t>{{"contextual-1", 1}, {"none", 2}}));
}

TEST_F(ChunkOperationsTest, BrokenDatabaseReadsGiveEmptyResultsAndLogLines) {
  writeFourChunks();
  execute("DROP TABLE chunks");
  LogCapture log;
  EXPECT_TRUE(db().allChunks().empty());
  EXPECT_TRUE(db().chunks(a).empty());
  EXPECT_EQ(db().chunkCount(a), 0);
  EXPECT_FALSE(db().indexIsCurrent(a, 5, 1, std::nullopt));
  EXPECT_TRUE(db().chunkEmbVersionCounts().empty());
  EXPECT_EQ(log.lines().size(), 5u);
  for (const std::string& line : log.lines()) EXPECT_TRUE(line.starts_with("[chunks] ")) << line;
}

}  // namespace
}  // namespace tessary::testing
