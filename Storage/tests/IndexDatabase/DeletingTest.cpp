#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::UnorderedElementsAre;

const std::vector<std::string> kAllTables = {"documents", "segments",     "fts_segments", "vectors",
                                             "outputs",   "nodes",        "edges",        "provenance",
                                             "turns",     "fts_turns",    "chunks",       "fts_chunks",
                                             "doc_reps",  "fts_doc_reps", "chat_threads", "chat_messages"};

class DeletingTest : public IndexDatabaseTest {
 protected:
  // Rows of one filled document that carry its prefix: two segments with two
  // full-text rows, a vector, an output, a turn and a chunk with their
  // full-text rows, and two provenance rows.
  static constexpr std::int64_t kPrefixedRows = 12;

  // A document with a row in every table that hangs off it.
  void fillDocument(const std::string& doc, const std::string& prefix) {
    db().upsert(makeDocument(doc));
    db().insert({makeSegment(prefix + "seg_1", doc, 0, "alpha words", 0, 5),
                 makeSegment(prefix + "seg_2", doc, 1, "beta words", 5, 9)});
    db().upsert({1.0f, 0.0f}, SegmentID(prefix + "seg_1"));
    db().upsert(makeOutput(prefix + "out_1", doc));
    execute("INSERT INTO turns(id, document_id, idx, text, context_text) VALUES(?, ?, 0, 'turn text', 'ctx')",
            prefix + "turn_1", doc);
    execute("INSERT INTO fts_turns(turn_id, text) VALUES(?, 'turn text')", prefix + "turn_1");
    execute(
        "INSERT INTO chunks(id, schema_version, document_id, doc_kind, idx, text, index_text, context_text, "
        "segment_ids, speakers) VALUES(?, 1, ?, 'meeting', 0, 'chunk', 'chunk', 'ctx', '[]', '[]')",
        prefix + "chunk_1", doc);
    execute("INSERT INTO fts_chunks(chunk_id, text) VALUES(?, 'chunk')", prefix + "chunk_1");
    execute(
        "INSERT INTO doc_reps(document_id, schema_version, doc_kind, text) VALUES(?, 1, 'meeting', 'rep')",
        doc);
    execute("INSERT INTO fts_doc_reps(document_id, text) VALUES(?, 'rep')", doc);
    // Provenance citing a segment by column and JSON, and one by JSON only.
    putProvenance(makeProvenance(prefix + "prov_col", "node_1", prefix + "seg_1"));
    putProvenance(makeProvenance(prefix + "prov_json", "node_1", prefix + "seg_2"), "");
  }

  std::int64_t rowsMentioning(const std::string& prefix) {
    std::int64_t total = 0;
    for (const auto& [table, column] :
         std::vector<std::pair<std::string, std::string>>{{"segments", "id"},
                                                          {"fts_segments", "segment_id"},
                                                          {"vectors", "segment_id"},
                                                          {"outputs", "id"},
                                                          {"turns", "id"},
                                                          {"fts_turns", "turn_id"},
                                                          {"chunks", "id"},
                                                          {"fts_chunks", "chunk_id"},
                                                          {"provenance", "id"}}) {
      total += scalarInt("SELECT COUNT(*) FROM " + table + " WHERE " + column + " LIKE ?", prefix + "%")
                   .value_or(0);
    }
    return total;
  }
};

TEST_F(DeletingTest, DeleteDocumentRemovesEveryOwnedRowAndNothingElse) {
  fillDocument("doc_a", "a_");
  fillDocument("doc_b", "b_");
  ASSERT_EQ(rowsMentioning("a_"), kPrefixedRows);

  db().deleteDocument(DocumentID("doc_a"));
  EXPECT_EQ(rowsMentioning("a_"), 0);
  for (const std::string table : {"documents", "doc_reps", "fts_doc_reps"}) {
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM " + table +
                        (table == "documents" ? " WHERE id" : " WHERE document_id") + " = 'doc_a'"),
              0)
        << table;
  }
  EXPECT_EQ(rowsMentioning("b_"), kPrefixedRows);
  EXPECT_EQ(rowCount("documents"), 1);
  // The deleted segments are no longer found by text.
  EXPECT_THAT(db().searchText("alpha"), UnorderedElementsAre(SegmentID("b_seg_1")));
}

TEST_F(DeletingTest, DeletedDocumentRefusesSnapshotsAndOldGuards) {
  fillDocument("doc_a", "a_");
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_a"));
  db().deleteDocument(DocumentID("doc_a"));
  EXPECT_THROW(db().snapshot(DocumentID("doc_a")), IndexDatabase::StaleWrite);
  try {
    db().upsert(makeOutput("out_late", "doc_a"), snapshot);
    FAIL();
  } catch (const IndexDatabase::StaleWrite& error) {
    EXPECT_EQ(error.text(), "That recording was deleted while this was running.");
  }
  EXPECT_NO_THROW(db().deleteDocument(DocumentID("doc_never_there")));
}

TEST_F(DeletingTest, DeleteDocumentIsAllOrNothing) {
  fillDocument("doc_a", "a_");
  IndexDatabase::setFaultInjector([](std::string_view step, const std::filesystem::path&) {
    if (step == "deleteDocument") throw std::runtime_error("refused");
  });
  EXPECT_THROW(db().deleteDocument(DocumentID("doc_a")), std::runtime_error);
  EXPECT_EQ(rowsMentioning("a_"), kPrefixedRows);

  // A failure half way (after the segments went) rolls back too.
  IndexDatabase::clearFaultInjector();
  execute("DROP TABLE outputs");
  EXPECT_THROW(db().deleteDocument(DocumentID("doc_a")), sqlite::Error);
  EXPECT_EQ(rowCount("segments"), 2);
  EXPECT_EQ(rowCount("fts_segments"), 2);
}

TEST_F(DeletingTest, DeleteNodeTakesItsEdgesBothWaysAndItsProvenance) {
  putNode(makePersonNode("node_1"));
  putNode(makePersonNode("node_2", "Bo"));
  putEdge("edge_out", "node_1", "node_2");
  putEdge("edge_in", "node_2", "node_1");
  putEdge("edge_other", "node_2", "node_3");
  putProvenance(makeProvenance("prov_1", "node_1", "seg_1"));
  putProvenance(makeProvenance("prov_2", "node_2", "seg_1"));

  db().deleteNode(NodeID("node_1"));
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM nodes"), "node_2");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM edges"), "edge_other");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM provenance"), "prov_2");
}

TEST_F(DeletingTest, DeleteProvenanceByRefIDOrRowID) {
  putProvenance(makeProvenance("prov_1", "node_1", "seg_1"));
  putProvenance(makeProvenance("prov_2", "node_1", "seg_2"));
  putProvenance(makeProvenance("prov_3", "edge_1", "seg_1", Provenance::RefKind::edge));
  db().deleteProvenanceByID("prov_3");
  EXPECT_EQ(rowCount("provenance"), 2);
  db().deleteProvenanceByRefID("node_1");
  EXPECT_EQ(rowCount("provenance"), 0);
}

TEST_F(DeletingTest, ClearAllEmptiesEveryTableAndKeepsTheSchema) {
  fillDocument("doc_a", "a_");
  putNode(makePersonNode("node_1"));
  putEdge("edge_1", "node_1", "node_1");
  execute("INSERT INTO chat_threads(id, title, created_at, updated_at) VALUES('t1', 'Chat', 0, 0)");
  execute(
      "INSERT INTO chat_messages(id, thread_id, role, text, created_at) VALUES('m1', 't1', 'user', 'hi', 0)");

  db().clearAll();
  for (const std::string& table : kAllTables) EXPECT_EQ(rowCount(table), 0) << table;

  IndexDatabase reopened(dbPath());
  for (const std::string& table : kAllTables) EXPECT_EQ(rowCount(table), 0) << table;
  reopened.upsert(makeDocument("doc_after"));
  EXPECT_EQ(rowCount("documents"), 1);
}

TEST_F(DeletingTest, ClearAllFailureKeepsEveryRow) {
  fillDocument("doc_a", "a_");
  execute("DROP TABLE chat_messages");  // the last deletion fails
  EXPECT_THROW(db().clearAll(), sqlite::Error);
  EXPECT_EQ(rowsMentioning("a_"), kPrefixedRows);
  EXPECT_EQ(rowCount("documents"), 1);
}

TEST_F(DeletingTest, CompactShrinksTheFileAfterDeletion) {
  std::vector<Segment> many;
  for (int i = 0; i < 400; ++i)
    many.push_back(makeSegment("seg_" + std::to_string(i), "doc_a", i, std::string(500, 'x')));
  db().insert(many);
  db().replaceSegments(DocumentID("doc_a"), {});
  execute("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto before = std::filesystem::file_size(dbPath());
  db().compact();
  execute("PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_LT(std::filesystem::file_size(dbPath()), before);
}

}  // namespace
}  // namespace tessary::testing
