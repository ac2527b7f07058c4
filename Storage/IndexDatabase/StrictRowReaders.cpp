// Strict readers of the graph tables' rows. A row keeps its record twice
// (whole as JSON, in part as key columns); any disagreement stops the
// operation that met it instead of being skipped or repaired.
#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary {

namespace {

// The key columns in order; the first NULL or absent one fails the row.
std::vector<std::string> requireColumns(const sqlite::Row& row, std::string_view table,
                                        std::initializer_list<std::string_view> columns) {
  std::vector<std::string> values;
  for (const std::string_view column : columns) {
    auto value = row.text(column);
    if (!value) {
      const std::string id = values.empty() ? "?" : values.front();
      throw IndexDatabase::RowIntegrityError::missingColumn(std::string(table), std::string(column), id);
    }
    values.push_back(std::move(*value));
  }
  return values;
}

void requireEqual(std::string_view table, std::string_view field, const std::string& column,
                  const std::string& decoded) {
  if (column != decoded)
    throw IndexDatabase::RowIntegrityError::columnMismatch(std::string(table), std::string(field), column,
                                                           decoded);
}

}  // namespace

Node IndexDatabase::decodeNodeRow(const sqlite::Row& row, std::string_view table) {
  const auto columns = requireColumns(row, table, {"id", "json"});
  Node node = json::decodeText<Node>(columns[1]);
  requireEqual(table, "id", columns[0], node.id.rawValue());
  const auto type = row.text("type");
  if (!type) throw RowIntegrityError::missingColumn(std::string(table), "type", columns[0]);
  requireEqual(table, "type", *type, std::string(rawValue(node.type())));
  return node;
}

Edge IndexDatabase::decodeEdgeRow(const sqlite::Row& row) {
  constexpr std::string_view table = "edges";
  const auto columns = requireColumns(row, table, {"id", "json", "src", "dst"});
  Edge edge = json::decodeText<Edge>(columns[1]);
  requireEqual(table, "id", columns[0], edge.id.rawValue());
  requireEqual(table, "src", columns[2], edge.src.rawValue());
  requireEqual(table, "dst", columns[3], edge.dst.rawValue());
  return edge;
}

Provenance IndexDatabase::decodeNodeProvenanceRow(const sqlite::Row& row) {
  constexpr std::string_view table = "provenance";
  const auto columns = requireColumns(row, table, {"id", "json", "segment_id"});
  Provenance provenance = json::decodeText<Provenance>(columns[1]);
  requireEqual(table, "id", columns[0], provenance.id);
  requireEqual(table, "segment_id", columns[2], provenance.segmentID.rawValue());
  if (provenance.refKind != Provenance::RefKind::node)
    throw RowIntegrityError::wrongKind(std::string(table), columns[0], "node");
  return provenance;
}

}  // namespace tessary
