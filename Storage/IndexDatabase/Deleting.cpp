// Operations that remove rows across tables. Nothing in the schema cascades,
// so each names every table it cleans, in a fixed order, in one transaction.
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

void IndexDatabase::deleteDocument(const DocumentID& id) {
  write("deleteDocument", [&](sqlite::Connection& db) {
    // A full-text row is tied to its owner by an unindexed id column, so
    // finding it means reading the whole full-text table. Each table is read
    // once for all of the document's owners rather than once per owner.
    db.run("DELETE FROM fts_segments WHERE segment_id IN (SELECT id FROM segments WHERE document_id = ?)",
           id);
    db.run("DELETE FROM vectors WHERE segment_id IN (SELECT id FROM segments WHERE document_id = ?)", id);
    db.run(
        "DELETE FROM provenance WHERE segment_id IN (SELECT id FROM segments WHERE document_id = ?1) "
        "OR json_extract(json, '$.segmentID') IN (SELECT id FROM segments WHERE document_id = ?1)",
        id);
    db.run("DELETE FROM segments WHERE document_id = ?", id);

    db.run("DELETE FROM fts_turns WHERE turn_id IN (SELECT id FROM turns WHERE document_id = ?)", id);
    db.run("DELETE FROM turns WHERE document_id = ?", id);

    db.run("DELETE FROM fts_chunks WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?)", id);
    db.run("DELETE FROM chunks WHERE document_id = ?", id);

    db.run("DELETE FROM fts_doc_reps WHERE document_id = ?", id);
    db.run("DELETE FROM doc_reps WHERE document_id = ?", id);
    db.run("DELETE FROM outputs WHERE document_id = ?", id);
    db.run("DELETE FROM documents WHERE id = ?", id);
  });
}

void IndexDatabase::deleteNode(const NodeID& id) {
  write([&](sqlite::Connection& db) {
    db.run("DELETE FROM nodes WHERE id = ?", id);
    db.run("DELETE FROM edges WHERE src = ?1 OR dst = ?1", id);
    db.run("DELETE FROM provenance WHERE json_extract(json, '$.refID') = ?", id);
  });
}

void IndexDatabase::deleteProvenanceByRefID(std::string_view refID) {
  write([&](sqlite::Connection& db) {
    db.run("DELETE FROM provenance WHERE json_extract(json, '$.refID') = ?", refID);
  });
}

void IndexDatabase::deleteProvenanceByID(std::string_view id) {
  write([&](sqlite::Connection& db) { db.run("DELETE FROM provenance WHERE id = ?", id); });
}

void IndexDatabase::clearAll() {
  write([](sqlite::Connection& db) {
    // Fixed table names; nothing here comes from input.
    for (const char* sql :
         {"DELETE FROM documents", "DELETE FROM segments", "DELETE FROM fts_segments", "DELETE FROM vectors",
          "DELETE FROM outputs", "DELETE FROM nodes", "DELETE FROM edges", "DELETE FROM provenance",
          "DELETE FROM turns", "DELETE FROM fts_turns", "DELETE FROM chunks", "DELETE FROM fts_chunks",
          "DELETE FROM doc_reps", "DELETE FROM fts_doc_reps", "DELETE FROM chat_threads",
          "DELETE FROM chat_messages",
          // A deleted FTS5 row leaves its words in the index's segments until
          // they are merged; rebuilding the now empty tables drops them.
          "INSERT INTO fts_segments(fts_segments) VALUES('rebuild')",
          "INSERT INTO fts_turns(fts_turns) VALUES('rebuild')",
          "INSERT INTO fts_chunks(fts_chunks) VALUES('rebuild')",
          "INSERT INTO fts_doc_reps(fts_doc_reps) VALUES('rebuild')"}) {
      db.run(sql);
    }
  });
  try {
    compact();
  } catch (const sqlite::Error& error) {
    throw ClearAllError(error);
  }
}

}  // namespace tessary
