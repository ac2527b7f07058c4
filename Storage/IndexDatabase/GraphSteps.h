// Reads and writes of graph rows that several graph operations run inside
// their own transaction. None opens a transaction; every row read goes
// through the strict row readers, so a row whose columns disagree with its
// JSON fails the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Storage/Graph/GraphRecords.h"
#include "Storage/IndexDatabase/Sqlite.h"

namespace tessary::indexdb::graph {

// Writes a whole node: inserted, or its JSON and type replaced.
inline constexpr std::string_view kUpsertNodeSQL =
    "INSERT INTO nodes(id, type, json) VALUES(?,?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json, "
    "type=excluded.type";
// Writes a whole edge. The endpoints are replaced with the JSON so the
// columns can never disagree with it.
inline constexpr std::string_view kUpsertEdgeSQL =
    "INSERT INTO edges(id, src, dst, json) VALUES(?,?,?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json, "
    "src=excluded.src, dst=excluded.dst";

// The payload kind's raw value, as the nodes table's type column holds it.
std::string_view kindName(const Node& node);

// "SELECT id, type, json FROM nodes WHERE id=?"; absent for no row.
std::optional<Node> readNode(sqlite::Connection& db, const NodeID& id);
// Every node, in id order.
std::vector<Node> readAllNodes(sqlite::Connection& db);
// The person nodes, in id order; every row of the table is still decoded.
std::vector<Node> readPeople(sqlite::Connection& db);
// The provenance rows citing `refID`; each must cite a node.
std::vector<Provenance> readCitationsOf(sqlite::Connection& db, const std::string& refID);
// The segments the rows citing `refID` are in.
std::set<std::string> citedSegmentsOf(sqlite::Connection& db, const std::string& refID);

// Reads the node's JSON ("SELECT json FROM nodes WHERE id=?"), lets `edit`
// change it and writes its JSON and type back over the row with `id`. Absent
// when there is no row (`edit` is not called) or the update changed no row.
std::optional<Node> editNode(sqlite::Connection& db, const NodeID& id,
                             const std::function<void(Node&)>& edit);

// Writes the node's JSON and type over the row with `id`; whether exactly one row changed.
bool updateNode(sqlite::Connection& db, const Node& node, const NodeID& id);
void upsertNode(sqlite::Connection& db, const Node& node);
void upsertEdge(sqlite::Connection& db, const Edge& edge);

// Moves the citations of `from` onto `to`, one per segment: a row in a segment
// `to` is already cited in (`segmentsOfTo`, grown as rows move) is deleted.
// Returns the rows moved.
std::int64_t moveCitations(sqlite::Connection& db, const NodeID& from, const NodeID& to,
                           std::set<std::string>& segmentsOfTo);

// Re-points every edge that starts or ends at `from` to `to`; an edge that
// would become a loop, or that `to` already has (same endpoints and type), is
// deleted instead. Returns the edges re-pointed.
std::int64_t repointEdges(sqlite::Connection& db, const NodeID& from, const NodeID& to);

// Deletes the commitment's party edges (owed_by / owed_to starting at it) and
// links each of `owedBy` and `owedTo` to the one person it names, with
// `createdAt` as the edges' creation date. A name gets no edge when it is
// blank or names no single person: neither a label nor an alias shared by
// two people links anyone. Names are folded under `localeID`.
void rewriteCommitmentEdges(sqlite::Connection& db, const NodeID& commitment,
                            const std::optional<std::string>& owedBy,
                            const std::optional<std::string>& owedTo, Date createdAt,
                            std::string_view localeID);

}  // namespace tessary::indexdb::graph
