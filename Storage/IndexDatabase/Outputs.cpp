// The outputs table: one row per generated output, holding its JSON form.
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

void IndexDatabase::upsert(const Output& output, const std::optional<SourceSnapshot>& ifCurrent) {
  write("upsertOutput", [&](sqlite::Connection& db) {
    Output stored = output;
    if (ifCurrent) {
      requireCurrent(db, *ifCurrent);
      // The output is stamped with the revision it was actually made from.
      stored.transcriptRevision = ifCurrent->transcriptRevision;
    }
    // A new summary makes retrieval rows built for the previous generation stale.
    if (stored.kind.is<OutputKind::Summary>()) {
      db.run("UPDATE documents SET source_generation = source_generation + 1 WHERE id = ?",
             stored.documentID);
    }
    const std::string text = json::encodeText(stored);
    db.run(
        "INSERT INTO outputs(id, document_id, json, created_at) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET json = excluded.json",
        stored.id, stored.documentID, text, stored.createdAt.unixSeconds());
  });
}

bool IndexDatabase::deleteOutput(const OutputID& id) {
  return write("deleteOutput",
               [&](sqlite::Connection& db) { return db.run("DELETE FROM outputs WHERE id = ?", id) > 0; });
}

std::vector<Output> IndexDatabase::outputs(const DocumentID& document) {
  return read("outputsRead", [&](sqlite::Connection& db) {
    sqlite::Statement statement =
        db.prepare("SELECT json FROM outputs WHERE document_id = ? ORDER BY created_at ASC");
    statement.bindAll(document);
    std::vector<Output> result;
    while (statement.step()) result.push_back(json::decodeText<Output>(statement.text(0).value_or("")));
    return result;
  });
}

}  // namespace tessary
