// Rewrites text into the form the full-text index holds, so that a query and
// the indexed text meet on the same spelling of amounts, percentages and
// quarters ("$5" and "5 dollars", "Q3" and "third quarter").
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessary::TextNormalizer {

struct QuarterWord {
  std::string_view word;
  int number;
};

// The words that name a quarter, with its number.
inline constexpr std::array<QuarterWord, 8> quarterWords{{
    {"one", 1},
    {"two", 2},
    {"three", 3},
    {"four", 4},
    {"first", 1},
    {"second", 2},
    {"third", 3},
    {"fourth", 4},
}};

// Lower-cases the text and spells out "%", currency signs and quarter names.
// Never fails; nothing is trimmed and runs of spaces are kept.
std::string forSearch(std::string_view text);

}  // namespace tessary::TextNormalizer
