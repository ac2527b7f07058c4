#include "Storage/IndexDatabase/GraphSteps.h"

#include <map>
#include <utility>

#include "Core/Json/Coding.h"
#include "Core/Json/RawValue.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::indexdb::graph {

namespace {

std::vector<Node> readNodes(sqlite::Connection& db) {
  sqlite::Statement statement = db.prepare("SELECT id, type, json FROM nodes ORDER BY id");
  std::vector<Node> nodes;
  while (statement.step()) nodes.push_back(IndexDatabase::decodeNodeRow(statement.row(), "nodes"));
  return nodes;
}

std::vector<Edge> readEdgesTouching(sqlite::Connection& db, const NodeID& id) {
  // The JSON endpoints are searched too, so an edge whose columns drifted is
  // met (and reported by the row reader) rather than missed.
  sqlite::Statement statement = db.prepare(
      "SELECT id, src, dst, json FROM edges\n"
      "WHERE src=? OR dst=?\n"
      "   OR json_extract(json,'$.src')=? OR json_extract(json,'$.dst')=?");
  statement.bindAll(id, id, id, id);
  std::vector<Edge> edges;
  while (statement.step()) edges.push_back(IndexDatabase::decodeEdgeRow(statement.row()));
  return edges;
}

std::int64_t countOtherEdgesLike(sqlite::Connection& db, const Edge& edge) {
  sqlite::Statement statement = db.prepare(
      "SELECT COUNT(*) FROM edges\n"
      "WHERE id<>? AND src=? AND dst=? AND json_extract(json,'$.type')=?");
  statement.bindAll(edge.id, edge.src, edge.dst, rawValue(edge.type));
  if (!statement.step()) return 0;
  return statement.int64(0).value_or(0);
}

// Party key -> the people it names; a person is listed once per label or alias with that key.
using PartyIndex = std::map<std::string, std::vector<NodeID>>;

std::optional<NodeID> onlyEntry(const PartyIndex& index, const std::string& key) {
  const auto found = index.find(key);
  if (found == index.end() || found->second.size() != 1) return std::nullopt;
  return found->second.front();
}

}  // namespace

std::string_view kindName(const Node& node) {
  return rawValue(node.type());
}

std::optional<Node> readNode(sqlite::Connection& db, const NodeID& id) {
  sqlite::Statement statement = db.prepare("SELECT id, type, json FROM nodes WHERE id=?");
  statement.bindAll(id);
  if (!statement.step()) return std::nullopt;
  return IndexDatabase::decodeNodeRow(statement.row(), "nodes");
}

std::vector<Node> readAllNodes(sqlite::Connection& db) {
  return readNodes(db);
}

std::vector<Node> readPeople(sqlite::Connection& db) {
  std::vector<Node> people;
  for (Node& node : readNodes(db)) {
    if (node.payload.is<Person>()) people.push_back(std::move(node));
  }
  return people;
}

std::vector<Provenance> readCitationsOf(sqlite::Connection& db, const std::string& refID) {
  sqlite::Statement statement =
      db.prepare("SELECT id, segment_id, json FROM provenance WHERE json_extract(json,'$.refID')=?");
  statement.bindAll(refID);
  std::vector<Provenance> rows;
  while (statement.step()) rows.push_back(IndexDatabase::decodeNodeProvenanceRow(statement.row()));
  return rows;
}

std::set<std::string> citedSegmentsOf(sqlite::Connection& db, const std::string& refID) {
  std::set<std::string> segments;
  for (const Provenance& row : readCitationsOf(db, refID)) segments.insert(row.segmentID.rawValue());
  return segments;
}

std::optional<Node> editNode(sqlite::Connection& db, const NodeID& id,
                             const std::function<void(Node&)>& edit) {
  std::optional<std::string> text;
  {
    sqlite::Statement statement = db.prepare("SELECT json FROM nodes WHERE id=?");
    statement.bindAll(id);
    if (!statement.step()) return std::nullopt;
    text = statement.text(0);
  }
  if (!text) throw json::DecodingError::valueNotFound("", "the node row has no json");
  Node node = json::decodeText<Node>(*text);
  edit(node);
  if (!updateNode(db, node, id)) return std::nullopt;
  return node;
}

bool updateNode(sqlite::Connection& db, const Node& node, const NodeID& id) {
  const std::string text = IndexDatabase::encodeJSONString(node);
  return db.run("UPDATE nodes SET json=?, type=? WHERE id=?", text, kindName(node), id) == 1;
}

void upsertNode(sqlite::Connection& db, const Node& node) {
  db.run(kUpsertNodeSQL, node.id, kindName(node), IndexDatabase::encodeJSONString(node));
}

void upsertEdge(sqlite::Connection& db, const Edge& edge) {
  db.run(kUpsertEdgeSQL, edge.id, edge.src, edge.dst, IndexDatabase::encodeJSONString(edge));
}

std::int64_t moveCitations(sqlite::Connection& db, const NodeID& from, const NodeID& to,
                           std::set<std::string>& segmentsOfTo) {
  std::int64_t moved = 0;
  for (const Provenance& row : readCitationsOf(db, from.rawValue())) {
    if (segmentsOfTo.insert(row.segmentID.rawValue()).second) {
      db.run("UPDATE provenance SET json=json_set(json,'$.refID',?) WHERE id=?", to, row.id);
      ++moved;
    } else {
      db.run("DELETE FROM provenance WHERE id=?", row.id);
    }
  }
  return moved;
}

std::int64_t repointEdges(sqlite::Connection& db, const NodeID& from, const NodeID& to) {
  std::int64_t repointed = 0;
  for (Edge edge : readEdgesTouching(db, from)) {
    if (edge.src == from) edge.src = to;
    if (edge.dst == from) edge.dst = to;
    if (edge.src == edge.dst || countOtherEdgesLike(db, edge) >= 1) {
      db.run("DELETE FROM edges WHERE id=?", edge.id);
      continue;
    }
    db.run("UPDATE edges SET src=?, dst=?, json=? WHERE id=?", edge.src, edge.dst,
           IndexDatabase::encodeJSONString(edge), edge.id);
    ++repointed;
  }
  return repointed;
}

void rewriteCommitmentEdges(sqlite::Connection& db, const NodeID& commitment,
                            const std::optional<std::string>& owedBy,
                            const std::optional<std::string>& owedTo, Date createdAt,
                            std::string_view localeID) {
  db.run("DELETE FROM edges WHERE src=? AND json_extract(json,'$.type') IN ('owed_by','owed_to')",
         commitment);

  PartyIndex labels;
  PartyIndex aliases;
  for (const Node& node : readNodes(db)) {
    const Person* person = node.payload.as<Person>();
    if (!person) continue;
    labels[PersonIdentity::normalize(node.label, localeID)].push_back(node.id);
    for (const std::string& alias : person->aliases) {
      aliases[PersonIdentity::normalize(alias, localeID)].push_back(node.id);
    }
  }

  const auto link = [&](const std::optional<std::string>& name, EdgeType type) {
    if (!name) return;
    const std::string key = PersonIdentity::normalize(*name, localeID);
    if (key.empty()) return;
    std::optional<NodeID> person;
    if (labels.contains(key)) {
      // A label two people share names neither of them.
      person = onlyEntry(labels, key);
    } else {
      person = onlyEntry(aliases, key);
    }
    if (!person) return;
    upsertEdge(db, Edge{.id = EdgeID::make(),
                        .src = commitment,
                        .dst = *person,
                        .type = type,
                        .confidence = Confidence::certain,
                        .createdAt = createdAt});
  };
  link(owedBy, EdgeType::owedBy);
  link(owedTo, EdgeType::owedTo);
}

}  // namespace tessary::indexdb::graph
