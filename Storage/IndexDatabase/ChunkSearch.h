// Shared shapes of the full-text searches over chunks, document
// representations and turns, and the safe way to build their match
// expressions from words of user text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary {

// Document creation times from `start` (included) to `end` (excluded).
struct SearchInterval {
  Date start;
  Date end;

  bool operator==(const SearchInterval&) const = default;
};

// A search hit with its raw FTS5 bm25 score: lower (more negative) is better.
template <class Row>
struct RankedRow {
  Row row;
  double rank = 0;

  bool operator==(const RankedRow&) const = default;
};

// Document kind raw values to keep; an empty set filters nothing.
using DocumentKindFilter = std::optional<std::set<std::string>>;

namespace fts {

// The term as an FTS5 string: between double quotes, inner quotes doubled.
// Whatever the text holds (operators, column filters, "*", "^", quotes), it
// is then matched as plain words and cannot change the query's syntax.
std::string quotedTerm(std::string_view term);

// The terms, each quoted, joined with " OR "; nothing when there are no terms.
std::optional<std::string> anyOf(const std::vector<std::string>& terms);

}  // namespace fts

}  // namespace tessary
