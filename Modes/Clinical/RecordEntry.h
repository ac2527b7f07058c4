// One line of the evidence record with the turn it is sorted by.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace tessary::ClinicalNotePrompts {

struct RecordEntry {
  std::int64_t turn;
  std::string line;

  friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};

// Plan lines sort after every real turn.
inline constexpr std::int64_t kPlanLineTurn = std::numeric_limits<std::int64_t>::max();

}  // namespace tessary::ClinicalNotePrompts
