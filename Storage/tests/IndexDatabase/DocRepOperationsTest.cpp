#include <gtest/gtest.h>

#include <algorithm>

#include "ChunkTestSupport.h"
#include "Core/Text/TextNormalizer.h"

namespace tessary::testing {
namespace {

using StaleGenerationError = IndexDatabase::StaleGenerationError;

class DocRepOperationsTest : public RetrievalTest {
 protected:
  DocRepOperationsTest() { addDocument("doc_a", 3, 700000000); }

  DocumentID a{"doc_a"};

  static std::vector<std::string> sorted(std::vector<DocumentID> ids) {
    std::vector<std::string> texts;
    for (const DocumentID& id : ids) texts.push_back(id.rawValue());
    std::sort(texts.begin(), texts.end());
    return texts;
  }
};

TEST_F(DocRepOperationsTest, RoundTripStoresTheRowValidForItsGeneration) {
  const DocRepRow row =
      docRep("doc_a", "Quarterly review: Q3 revenue up 5%", std::vector<float>{0.5f, 0.25f}, 650000000);
  db().replaceDocRep(a, 3, row);

  // Served rows take their creation time from the document.
  DocRepRow expected = row;
  expected.docCreatedAt = created(700000000);
  EXPECT_EQ(db().allDocReps(), std::vector<DocRepRow>{expected});
  EXPECT_EQ(scalarInt("SELECT valid FROM doc_reps"), 1);
  EXPECT_EQ(scalarInt("SELECT built_generation FROM doc_reps"), 3);
  {
    sqlite::Statement statement = raw().prepare("SELECT created_at FROM doc_reps");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.real(0), row.docCreatedAt.unixSeconds());
  }
  EXPECT_EQ(scalarText("SELECT text FROM fts_doc_reps WHERE document_id = 'doc_a'"),
            TextNormalizer::forSearch(row.text));
  EXPECT_EQ(db().docRepFTS("q3", 20).size(), 1u);

  // Without the document's creation time the row's own is used.
  execute("UPDATE documents SET created_at = NULL");
  EXPECT_EQ(db().allDocReps().at(0).docCreatedAt, row.docCreatedAt);

  // A second replace leaves one row and one full-text row.
  db().replaceDocRep(a, 3, docRep("doc_a", "Rewritten"));
  EXPECT_EQ(rowCount("doc_reps"), 1);
  EXPECT_EQ(rowCount("fts_doc_reps"), 1);
}

TEST_F(DocRepOperationsTest, StaleReplaceLeavesTheStoredRowUntouched) {
  db().replaceDocRep(a, 3, docRep("doc_a", "Original"));
  try {
    db().replaceDocRep(a, 2, docRep("doc_a", "Stale"));
    ADD_FAILURE() << "a stale representation was written";
  } catch (const StaleGenerationError& error) {
    EXPECT_EQ(error, StaleGenerationError(2, 3));
  }
  EXPECT_THROW(db().replaceDocRep(DocumentID("doc_gone"), 1, docRep("doc_gone", "x")), StaleGenerationError);
  ASSERT_EQ(db().allDocReps().size(), 1u);
  EXPECT_EQ(db().allDocReps()[0].text, "Original");
  EXPECT_EQ(rowCount("fts_doc_reps"), 1);
}

TEST_F(DocRepOperationsTest, CurrencyAndStatistics) {
  addDocument("doc_b", 1);
  addDocument("doc_c", 1);
  db().replaceDocRep(a, 3, docRep("doc_a", "no vector", std::nullopt));
  db().replaceDocRep(DocumentID("doc_b"), 1, docRep("doc_b", "vector"));
  db().replaceDocRep(DocumentID("doc_c"), 1, docRep("doc_c", "stale soon"));
  db().upsert(makeDocument("doc_c"));  // generation 2: its representation is stale

  EXPECT_TRUE(db().docRepIsCurrent(a, 3, 1, std::nullopt)) << "no embedding is required";
  EXPECT_TRUE(db().docRepIsCurrent(a, 3, 1, "hash-doc_a"));
  EXPECT_FALSE(db().docRepIsCurrent(a, 3, 1, "other"));
  EXPECT_FALSE(db().docRepIsCurrent(a, 3, 2, std::nullopt));
  EXPECT_FALSE(db().docRepIsCurrent(a, 2, 1, std::nullopt));
  EXPECT_EQ(db().docRepStats(), (DocRepStats{.total = 3, .current = 2, .withVectors = 2}));
}

TEST_F(DocRepOperationsTest, DocumentsNeedingDocReps) {
  for (const char* id : {"doc_plain", "doc_fresh", "doc_other_hash", "doc_no_entry", "doc_missing_rep"}) {
    addDocument(id, 1);
  }
  db().replaceChunks(DocumentID("doc_plain"), 1, {chunk("doc_plain", 0, "never embedded", std::nullopt)});
  for (const char* id : {"doc_fresh", "doc_other_hash", "doc_no_entry", "doc_missing_rep"}) {
    db().replaceChunks(DocumentID(id), 1, {chunk(id, 0, "embedded")});
  }
  for (const char* id : {"doc_fresh", "doc_other_hash", "doc_no_entry"}) {
    db().replaceDocRep(DocumentID(id), 1, docRep(id, "rep"));
  }
  const std::map<std::string, std::string> hashes = {
      {"doc_plain", "hash-doc_plain"},
      {"doc_fresh", "hash-doc_fresh"},
      {"doc_other_hash", "a newer hash"},
      {"doc_missing_rep", "hash-doc_missing_rep"},
  };
  // doc_plain has no embedded chunk; doc_no_entry is tested without a hash.
  EXPECT_EQ(sorted(db().documentsNeedingDocReps(1, hashes)),
            (std::vector<std::string>{"doc_missing_rep", "doc_other_hash"}));
}

TEST_F(DocRepOperationsTest, DocumentsNeedingDocRepsFallsBackToTheGivenDocuments) {
  execute("DROP TABLE chunks");
  LogCapture log;
  EXPECT_EQ(sorted(db().documentsNeedingDocReps(1, {{"doc_x", "h"}, {"doc_y", "h"}})),
            (std::vector<std::string>{"doc_x", "doc_y"}));
  EXPECT_TRUE(log.contains("[docreps] "));
}

TEST_F(DocRepOperationsTest, QuarantinedChunksTakeTheRepresentationWithThem) {
  db().replaceChunks(a, 3, {chunk("doc_a", 0, "budget talk")});
  db().replaceDocRep(a, 3, docRep("doc_a", "budget overview"));
  ASSERT_EQ(db().docRepStats().total, 1);
  db().quarantineChunks(a);
  EXPECT_TRUE(db().allDocReps().empty());
  EXPECT_TRUE(db().docRepFTS("budget", 20).empty());
  EXPECT_EQ(db().docRepStats().total, 0);
}

TEST_F(DocRepOperationsTest, SearchFiltersOnTheRowsKindAndTheDocumentsCreation) {
  addDocument("doc_later", 1, 700000100);
  db().replaceDocRep(a, 3, docRep("doc_a", "budget overview"));
  DocRepRow later = docRep("doc_later", "budget overview");
  later.docKind = "dictation";
  db().replaceDocRep(DocumentID("doc_later"), 1, later);

  const SearchInterval upToLater{created(700000000), created(700000100)};
  EXPECT_EQ(db().docRepFTS("budget", 20, std::nullopt, upToLater).size(), 1u) << "end excluded";
  EXPECT_EQ(db().docRepFTS("budget", 20, std::set<std::string>{"dictation"}).at(0).row.documentID,
            "doc_later");
  EXPECT_EQ(db().docRepFTS("budget", 20, std::set<std::string>{}).size(), 2u);
}

TEST_F(DocRepOperationsTest, AFailingHookFailsTheWriteAndChangesNothing) {
  db().replaceDocRep(a, 3, docRep("doc_a", "Original"));
  failAtStep("replaceDocRep");
  EXPECT_THROW(db().replaceDocRep(a, 3, docRep("doc_a", "New")), std::runtime_error);
  failAtStep("dropDocRep");
  EXPECT_THROW(db().dropDocRep(a), std::runtime_error);
  IndexDatabase::clearFaultInjector();
  EXPECT_EQ(db().allDocReps().at(0).text, "Original");

  db().dropDocRep(a);
  EXPECT_EQ(rowCount("doc_reps"), 0);
  EXPECT_EQ(rowCount("fts_doc_reps"), 0);
}

}  // namespace
}  // namespace tessary::testing
