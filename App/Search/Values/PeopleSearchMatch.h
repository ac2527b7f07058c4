// Which field of a person a search query matched, and where in that field.
// The people search ranks by it; a person hit of the app model carries one.
#pragma once

#include <string>
#include <tuple>

namespace tessary::PeopleSearch {

// Ordered by raw value: any name match beats any alias match, and so on.
enum class Field { name = 0, alias = 1, company = 2, title = 3 };
enum class Position { exact = 0, prefix = 1, wordPrefix = 2, substring = 3 };

struct Match {
  Field field = Field::name;
  Position position = Position::exact;
  std::string text;  // the matched field's text or alias, spaces and tabs trimmed; case and accents as stored
  auto fields() const { return std::tie(field, position, text); }
  friend bool operator==(const Match&, const Match&) = default;
};

// field × 4 + position, 0 to 15; lower ranks better, so the field always dominates.
constexpr int rank(const Match& match) { return static_cast<int>(match.field) * 4 + static_cast<int>(match.position); }

}  // namespace tessary::PeopleSearch
