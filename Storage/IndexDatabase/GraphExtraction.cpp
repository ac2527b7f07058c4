// Applying an extraction plan: the whole plan or nothing, and only while the
// transcript it was computed from is still the document's current one.
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

std::int64_t storedGraphRevision(sqlite::Connection& db) {
  sqlite::Statement statement = db.prepare("SELECT value FROM graph_revision WHERE id = 1");
  return statement.step() ? statement.int64(0).value_or(0) : 0;
}

}  // namespace

std::int64_t IndexDatabase::graphRevision() {
  return read([](sqlite::Connection& db) { return storedGraphRevision(db); });
}

void IndexDatabase::applyExtraction(const ExtractionPlan& plan, const std::optional<SourceSnapshot>& ifCurrent,
                                    bool failAfterDeletes) {
  applyExtraction(plan, ifCurrent, failAfterDeletes, std::nullopt);
}

void IndexDatabase::applyExtraction(const ExtractionPlan& plan, const std::optional<SourceSnapshot>& ifCurrent,
                                    std::int64_t ifGraphRevision) {
  applyExtraction(plan, ifCurrent, false, ifGraphRevision);
}

void IndexDatabase::applyExtraction(const ExtractionPlan& plan, const std::optional<SourceSnapshot>& ifCurrent,
                                    bool failAfterDeletes, std::optional<std::int64_t> ifGraphRevision) {
  write([&](sqlite::Connection& db) {
    if (ifCurrent) requireCurrent(db, *ifCurrent);
    if (ifGraphRevision && storedGraphRevision(db) != *ifGraphRevision) throw ExtractionError::graphChanged();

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
