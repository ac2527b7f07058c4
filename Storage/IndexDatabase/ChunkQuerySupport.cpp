#include "Storage/IndexDatabase/ChunkQuerySupport.h"

#include <exception>

#include "Core/Json/Coding.h"
#include "Storage/IndexDatabase/ChunkEmbeddingBlob.h"

namespace tessary::indexdb {

NamedColumns::NamedColumns(const sqlite::Statement& statement) : statement_(statement) {
  const int count = statement.columnCount();
  for (int i = 0; i < count; ++i) {
    // With duplicate names the first column wins, as in a by-name lookup.
    indexes_.emplace(statement.columnName(i), i);
  }
}

std::optional<int> NamedColumns::index(std::string_view column) const {
  const auto found = indexes_.find(column);
  if (found == indexes_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> NamedColumns::text(std::string_view column) const {
  const auto i = index(column);
  return i ? statement_.text(*i) : std::nullopt;
}

std::optional<std::int64_t> NamedColumns::int64(std::string_view column) const {
  const auto i = index(column);
  return i ? statement_.int64(*i) : std::nullopt;
}

std::optional<double> NamedColumns::real(std::string_view column) const {
  const auto i = index(column);
  return i ? statement_.real(*i) : std::nullopt;
}

std::optional<std::vector<float>> NamedColumns::embedding(std::string_view column) const {
  const auto i = index(column);
  if (!i) return std::nullopt;
  const auto bytes = statement_.blob(*i);
  if (!bytes) return std::nullopt;
  return embedding_blob::decode(*bytes);
}

std::string encodeStringList(const std::vector<std::string>& list) {
  return json::encodeText(list);
}

std::vector<std::string> decodeStringList(const std::optional<std::string>& text) {
  if (!text) return {};
  try {
    return json::decodeText<std::vector<std::string>>(*text);
  } catch (...) {
    return {};
  }
}

std::string currentFailureDescription() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

sqlite::Statement prepareRankedSearch(sqlite::Connection& db, const RankedSearch& search,
                                      const std::string& query, std::int64_t limit,
                                      const DocumentKindFilter& kinds,
                                      const std::optional<SearchInterval>& interval) {
  std::string sql(search.selectFrom);
  std::string_view separator = " WHERE ";
  const auto appendCondition = [&](std::string_view condition) {
    sql.append(separator).append(condition);
    separator = " AND ";
  };
  for (const std::string_view condition : search.baseConditions) appendCondition(condition);
  const bool filtersKinds = kinds && !kinds->empty();
  if (filtersKinds) {
    std::string condition(search.kindExpression);
    condition += " IN (";
    for (std::size_t i = 0; i < kinds->size(); ++i) condition += i == 0 ? "?" : ",?";
    condition += ")";
    appendCondition(condition);
  }
  if (interval) appendCondition("d.created_at >= ? AND d.created_at < ?");
  for (const std::string_view condition : search.trailingConditions) appendCondition(condition);
  sql += " ORDER BY rank LIMIT ?";

  sqlite::Statement statement = db.prepare(sql);
  int parameter = 0;
  statement.bind(++parameter, query);
  if (filtersKinds) {
    for (const std::string& kind : *kinds) statement.bind(++parameter, kind);
  }
  if (interval) {
    statement.bind(++parameter, interval->start.unixSeconds());
    statement.bind(++parameter, interval->end.unixSeconds());
  }
  statement.bind(++parameter, limit);
  return statement;
}

}  // namespace tessary::indexdb
