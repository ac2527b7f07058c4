#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;

using DocumentsTest = IndexDatabaseTest;

TEST_F(DocumentsTest, UpsertKeepsFirstCreationTimeAndCountsEveryWrite) {
  Document document = makeDocument("doc_1", "First", 100);
  db().upsert(document);
  document.title = "Second";
  document.createdAt = Date::fromReferenceSeconds(500);
  document.updatedAt = Date::fromReferenceSeconds(900);
  db().upsert(document);

  EXPECT_EQ(rowCount("documents"), 1);
  EXPECT_EQ(scalarInt("SELECT source_generation FROM documents"), 2);
  EXPECT_EQ(scalarInt("SELECT transcript_revision FROM documents"), 0);
  sqlite::Statement times = raw().prepare("SELECT created_at, updated_at FROM documents");
  ASSERT_TRUE(times.step());
  EXPECT_DOUBLE_EQ(*times.real(0), Date::fromReferenceSeconds(100).unixSeconds());
  EXPECT_DOUBLE_EQ(*times.real(1), Date::fromReferenceSeconds(900).unixSeconds());
  EXPECT_EQ(db().document(DocumentID("doc_1")), document);
  EXPECT_EQ(db().documentStrict(DocumentID("doc_1")), document);
}

TEST_F(DocumentsTest, MissingDocumentIsAbsentBothWays) {
  EXPECT_EQ(db().document(DocumentID("doc_none")), std::nullopt);
  EXPECT_EQ(db().documentStrict(DocumentID("doc_none")), std::nullopt);
}

TEST_F(DocumentsTest, DamagedRowIsToleratedOnlyByTheTolerantReads) {
  db().upsert(makeDocument("doc_good", "Good", 200));
  db().upsert(makeDocument("doc_bad", "Bad", 300));
  execute("UPDATE documents SET json = '{\"id\": 3}' WHERE id = 'doc_bad'");

  EXPECT_EQ(db().document(DocumentID("doc_bad")), std::nullopt);
  EXPECT_THROW(db().documentStrict(DocumentID("doc_bad")), json::DecodingError);
  const auto captures = db().captures(Date::fromReferenceSeconds(0));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].id, DocumentID("doc_good"));
  EXPECT_THROW(db().reviewRead(Date::fromReferenceSeconds(0)), IndexDatabase::ReviewReadError);
}

TEST_F(DocumentsTest, DocumentIDsNewestFirst) {
  EXPECT_TRUE(db().allDocumentIDs().empty());
  db().upsert(makeDocument("doc_old", "Old", 100));
  db().upsert(makeDocument("doc_new", "New", 300));
  db().upsert(makeDocument("doc_mid", "Mid", 200));
  EXPECT_THAT(db().allDocumentIDs(),
              ElementsAre(DocumentID("doc_new"), DocumentID("doc_mid"), DocumentID("doc_old")));
  EXPECT_EQ(db().allDocumentIDsStrict(), db().allDocumentIDs());
}

TEST_F(DocumentsTest, UnreadableTableEmptiesTolerantListButFailsStrictOne) {
  db().upsert(makeDocument("doc_1"));
  execute("DROP TABLE documents");
  EXPECT_TRUE(db().allDocumentIDs().empty());
  EXPECT_THROW(db().allDocumentIDsStrict(), sqlite::Error);
}

TEST_F(DocumentsTest, LoadSourceTellsMissingEmptyAndText) {
  EXPECT_TRUE(db().loadSource(DocumentID("doc_1")).is<IndexDatabase::DocumentSource::Missing>());

  db().upsert(makeDocument("doc_1"));
  EXPECT_EQ(db().loadSource(DocumentID("doc_1")),
            IndexDatabase::DocumentSource(IndexDatabase::DocumentSource::Empty{1}));

  const std::vector<Segment> segments = {makeSegment("seg_b", "doc_1", 1, "second"),
                                         makeSegment("seg_a", "doc_1", 0, "first")};
  db().insert(segments);
  const auto source = db().loadSource(DocumentID("doc_1"));
  const auto* text = source.as<IndexDatabase::DocumentSource::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->generation, 2);
  EXPECT_EQ(text->document, makeDocument("doc_1"));
  EXPECT_THAT(text->segments, ElementsAre(segments[1], segments[0]));

  // One broken segment fails the whole load.
  execute("UPDATE segments SET json = 'not json' WHERE id = 'seg_b'");
  EXPECT_THROW(db().loadSource(DocumentID("doc_1")), json::DecodingError);
}

TEST_F(DocumentsTest, CapturesAreStrictlyAfterTheDate) {
  db().upsert(makeDocument("doc_at", "At", 1000, DocumentKind::dictation));
  db().upsert(makeDocument("doc_after", "After", 1001, DocumentKind::importedFile));
  db().upsert(makeDocument("doc_before", "Before", 999));
  EXPECT_THAT(db().captures(Date::fromReferenceSeconds(1000)),
              ElementsAre(IndexDatabase::CaptureRow{DocumentID("doc_after"), "import", "After",
                                                    Date::fromReferenceSeconds(1001)}));
}

TEST_F(DocumentsTest, ReviewReadIsOneConsistentPicture) {
  db().upsert(makeDocument("doc_1", "Planning", 2000));
  db().upsert(makeDocument("doc_2", "Retro", 500, DocumentKind::dictation));
  putNode(makeCommitmentNode("node_c2", "Second"));
  putNode(makePersonNode("node_p"));
  putNode(makeCommitmentNode("node_c1", "First"));
  putProvenance(makeProvenance("prov_1", "node_c1", "seg_1"));
  execute("INSERT INTO segments(id, document_id, idx, json) VALUES('seg_1', 'doc_1', 0, '{}')");
  execute("INSERT INTO segments(id, document_id, idx, json) VALUES('seg_orphan', NULL, 0, '{}')");

  const auto review = db().reviewRead(Date::fromReferenceSeconds(1000));
  EXPECT_THAT(review.captures,
              ElementsAre(IndexDatabase::CaptureRow{DocumentID("doc_1"), "meeting", "Planning",
                                                    Date::fromReferenceSeconds(2000)}));
  ASSERT_EQ(review.commitments.size(), 2u);
  EXPECT_EQ(review.commitments[0].id, NodeID("node_c1"));
  EXPECT_EQ(review.commitments[1].id, NodeID("node_c2"));
  EXPECT_THAT(review.provenance, ElementsAre(makeProvenance("prov_1", "node_c1", "seg_1")));
  EXPECT_EQ(review.segmentDocument, (std::map<std::string, std::string>{{"seg_1", "doc_1"}}));
  EXPECT_EQ(review.documents, (std::map<std::string, IndexDatabase::DocumentSummary>{
                                  {"doc_1", {"Planning", "meeting"}}, {"doc_2", {"Retro", "dictation"}}}));
}

TEST_F(DocumentsTest, ReviewReadFailuresBecomeUnreadable) {
  db().upsert(makeDocument("doc_1"));
  execute("INSERT INTO nodes(id, type, json) VALUES('node_x', 'commitment', '{broken')");
  try {
    db().reviewRead(Date::fromReferenceSeconds(0));
    FAIL();
  } catch (const IndexDatabase::ReviewReadError& error) {
    EXPECT_FALSE(error.message().empty());
  }

  IndexDatabase::setFaultInjector([](std::string_view step, const std::filesystem::path&) {
    if (step == "reviewCaptures") throw std::runtime_error("disk on fire");
  });
  EXPECT_EQ(
      [&] {
        try {
          db().captures(Date::fromReferenceSeconds(0));
        } catch (const IndexDatabase::ReviewReadError& error) {
          return error;
        }
        return IndexDatabase::ReviewReadError::unreadable("no failure");
      }(),
      IndexDatabase::ReviewReadError::unreadable("disk on fire"));
}

TEST(DocumentsLooseSchemaTest, DocumentRowWithoutJSONFailsReviewRead) {
  TemporaryFolder folder;
  const auto path = folder.path() / "tessary.sqlite";
  {
    auto loose = sqlite::Connection::open(path.string());
    loose.executeScript(
        "CREATE TABLE documents(id TEXT PRIMARY KEY, json TEXT, created_at DOUBLE, updated_at DOUBLE);"
        "INSERT INTO documents VALUES('doc_1', NULL, 0, 0)");
  }
  IndexDatabase db(path);
  try {
    db.reviewRead(Date::fromReferenceSeconds(0));
    FAIL();
  } catch (const IndexDatabase::ReviewReadError& error) {
    EXPECT_EQ(error, IndexDatabase::ReviewReadError::unreadable("a document row has no json"));
  }
  // The tolerant reads treat it as absent or skip it.
  EXPECT_EQ(db.document(DocumentID("doc_1")), std::nullopt);
  EXPECT_TRUE(db.captures(Date::fromReferenceSeconds(-1e9)).empty());
}

}  // namespace
}  // namespace tessary::testing
