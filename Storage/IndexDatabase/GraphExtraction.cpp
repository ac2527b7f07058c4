// Applying an extraction plan: the whole plan or nothing, and only while the
// transcript it was computed from is still the document's current one.
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

void IndexDatabase::applyExtraction(const ExtractionPlan& plan,
                                    const std::optional<SourceSnapshot>& ifCurrent, bool failAfterDeletes) {
  write([&](sqlite::Connection& db) {
    if (ifCurrent) requireCurrent(db, *ifCurrent);

    for (const NodeID& id : plan.nodeIDsToDelete) {
      db.run("DELETE FROM nodes WHERE id=?", id);
      db.run("DELETE FROM edges WHERE src=? OR dst=?", id, id);
    }
    for (const std::string& refID : plan.provenanceRefIDsToDelete) {
      db.run("DELETE FROM provenance WHERE json_extract(json,'$.refID')=?", refID);
    }
    for (const std::string& rowID : plan.provenanceRowIDsToDelete) {
      db.run("DELETE FROM provenance WHERE id=?", rowID);
    }
    if (failAfterDeletes) throw ExtractionError::testFailpoint();

    for (const Node& node : plan.nodesToUpsert) indexdb::graph::upsertNode(db, node);
    // Endpoints are written with the JSON even for an existing edge, so the
    // columns never disagree with it.
    for (const Edge& edge : plan.edgesToUpsert) indexdb::graph::upsertEdge(db, edge);
    for (const Provenance& citation : plan.provenanceToInsert) {
      {
        // Sees the rows inserted earlier in this loop: a record is cited once per segment.
        sqlite::Statement statement = db.prepare(
            "SELECT 1 FROM provenance WHERE json_extract(json,'$.refID')=? AND segment_id=? LIMIT 1");
        statement.bindAll(citation.refID, citation.segmentID);
        if (statement.step()) continue;
      }
      db.run("INSERT INTO provenance(id, segment_id, json) VALUES(?,?,?)", citation.id, citation.segmentID,
             encodeJSONString(citation));
    }
  });
}

}  // namespace tessary
