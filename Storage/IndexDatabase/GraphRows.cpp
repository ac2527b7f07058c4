// The plain single-row and whole-table operations on the graph tables. Each
// row keeps the whole record as JSON; its plain columns are copies written
// together with it.
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/GraphSteps.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

// Every row's json column, each decoded with a fresh decoder. Strict: the
// first row that does not decode fails the read. Tolerant: it is skipped.
template <class Record>
std::vector<Record> readJSONColumn(sqlite::Connection& db, const char* sql, bool strict) {
  sqlite::Statement statement = db.prepare(sql);
  std::vector<Record> records;
  while (statement.step()) {
    const std::optional<std::string> text = statement.text(0);
    if (!text) {
      if (strict) throw json::DecodingError::valueNotFound("", "a graph row has no json");
      continue;
    }
    if (strict) {
      records.push_back(json::decodeText<Record>(*text));
      continue;
    }
    try {
      records.push_back(json::decodeText<Record>(*text));
    } catch (const json::DecodingError&) {
      // Tolerant read: the row is left out.
    }
  }
  return records;
}

}  // namespace

void IndexDatabase::upsert(const Node& node) {
  const std::string text = encodeJSONString(node);
  write([&](sqlite::Connection& db) {
    db.run(indexdb::graph::kUpsertNodeSQL, node.id, indexdb::graph::kindName(node), text);
  });
}

std::optional<Node> IndexDatabase::mutateNode(const NodeID& id, const NodeEditor& edit) {
  return write("mutateNode", [&](sqlite::Connection& db) { return indexdb::graph::editNode(db, id, edit); });
}

std::optional<Node> IndexDatabase::node(const NodeID& id) {
  try {
    return read([&](sqlite::Connection& db) -> std::optional<Node> {
      sqlite::Statement statement = db.prepare("SELECT json FROM nodes WHERE id=?");
      statement.bindAll(id);
      if (!statement.step()) return std::nullopt;
      const std::optional<std::string> text = statement.text(0);
      if (!text) return std::nullopt;
      return json::decodeText<Node>(*text);
    });
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<Node> IndexDatabase::allNodes() {
  try {
    return read(
        [](sqlite::Connection& db) { return readJSONColumn<Node>(db, "SELECT json FROM nodes", false); });
  } catch (...) {
    return {};
  }
}

std::vector<Node> IndexDatabase::allNodesStrict() {
  return read("nodesRead", [](sqlite::Connection& db) {
    return readJSONColumn<Node>(db, "SELECT json FROM nodes", true);
  });
}

void IndexDatabase::upsert(const Edge& edge) {
  const std::string text = encodeJSONString(edge);
  write([&](sqlite::Connection& db) {
    db.run(indexdb::graph::kUpsertEdgeSQL, edge.id, edge.src, edge.dst, text);
  });
}

std::vector<Edge> IndexDatabase::allEdges() {
  try {
    return read(
        [](sqlite::Connection& db) { return readJSONColumn<Edge>(db, "SELECT json FROM edges", false); });
  } catch (...) {
    return {};
  }
}

std::vector<Edge> IndexDatabase::allEdgesStrict() {
  return read("edgesRead", [](sqlite::Connection& db) {
    return readJSONColumn<Edge>(db, "SELECT json FROM edges", true);
  });
}

void IndexDatabase::insert(const Provenance& provenance) {
  const std::string text = encodeJSONString(provenance);
  write([&](sqlite::Connection& db) {
    // The segment is replaced with the JSON so the column can never disagree with it.
    db.run(
        "INSERT INTO provenance(id, segment_id, json) VALUES(?,?,?) ON CONFLICT(id) DO UPDATE SET "
        "json=excluded.json, segment_id=excluded.segment_id",
        provenance.id, provenance.segmentID, text);
  });
}

bool IndexDatabase::insertProvenanceIfAbsent(const Provenance& provenance) {
  return write([&](sqlite::Connection& db) {
    {
      sqlite::Statement statement = db.prepare(
          "SELECT 1 FROM provenance WHERE json_extract(json,'$.refID')=? AND segment_id=? LIMIT 1");
      statement.bindAll(provenance.refID, provenance.segmentID);
      if (statement.step()) return false;
    }
    db.run("INSERT INTO provenance(id, segment_id, json) VALUES(?,?,?)", provenance.id, provenance.segmentID,
           encodeJSONString(provenance));
    return true;
  });
}

std::vector<Provenance> IndexDatabase::allProvenance() {
  return read("allProvenance", [](sqlite::Connection& db) {
    return readJSONColumn<Provenance>(db, "SELECT json FROM provenance", true);
  });
}

}  // namespace tessary
