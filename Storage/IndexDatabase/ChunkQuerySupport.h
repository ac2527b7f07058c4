// Internal helpers shared by the retrieval-row operations (chunks, document
// representations, turns): reading columns by name, the ranked full-text
// search statement, and describing a swallowed failure for the log.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Storage/IndexDatabase/ChunkSearch.h"
#include "Storage/IndexDatabase/Sqlite.h"

namespace tessary::indexdb {

// The columns of a statement's result, looked up by name once per statement
// rather than once per row. A column the statement does not return reads as NULL.
class NamedColumns {
 public:
  explicit NamedColumns(const sqlite::Statement& statement);

  std::optional<std::string> text(std::string_view column) const;
  std::optional<std::int64_t> int64(std::string_view column) const;
  std::optional<double> real(std::string_view column) const;
  // The stored embedding: none for NULL or no bytes, else decoded.
  std::optional<std::vector<float>> embedding(std::string_view column) const;

 private:
  std::optional<int> index(std::string_view column) const;

  const sqlite::Statement& statement_;
  std::map<std::string, int, std::less<>> indexes_;
};

// A JSON array of strings in compact form; "[]" for none.
std::string encodeStringList(const std::vector<std::string>& list);
// The strings of a JSON array; NULL or anything else reads as an empty list.
std::vector<std::string> decodeStringList(const std::optional<std::string>& text);

// The description of the exception being handled, for a log line.
std::string currentFailureDescription();

// One ranked full-text search. The statement is `selectFrom`, then " WHERE "
// and these conditions joined by " AND ": `baseConditions` (the first holds
// the one MATCH parameter), the kind filter on `kindExpression` (one "?" per
// kind, only when kinds are given and not empty), the interval on
// "d.created_at" (half open), `trailingConditions`; then " ORDER BY rank LIMIT ?".
// Parameters are bound in the same order, the query first and the limit last.
struct RankedSearch {
  std::string_view selectFrom;
  std::vector<std::string_view> baseConditions;
  std::string_view kindExpression;
  std::vector<std::string_view> trailingConditions;
};

// Prepares and binds the search; the caller steps it and reads each row.
sqlite::Statement prepareRankedSearch(sqlite::Connection& db, const RankedSearch& search,
                                      const std::string& query, std::int64_t limit,
                                      const DocumentKindFilter& kinds,
                                      const std::optional<SearchInterval>& interval);

}  // namespace tessary::indexdb
