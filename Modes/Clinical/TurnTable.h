// Who spoke and what was said in each numbered turn of a transcript: the
// ground truth that the model's facts are checked against.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary::ClinicalNotePrompts {

struct TurnEntry {
  std::optional<std::string> speaker;  // the label before ": ", when it looks like one
  std::string text;

  friend bool operator==(const TurnEntry&, const TurnEntry&) = default;
};

class TurnTable {
 public:
  TurnTable() = default;

  // Reads the "[T<n>] label: text" lines of numbered transcript parts. A turn
  // that the chunker cut into several lines becomes one entry again.
  static TurnTable build(const std::vector<std::string>& parts);

  const TurnEntry* find(std::int64_t turn) const;
  bool contains(std::int64_t turn) const { return entries_.contains(turn); }
  // In ascending turn order.
  const std::map<std::int64_t, TurnEntry>& entries() const { return entries_; }

 private:
  std::map<std::int64_t, TurnEntry> entries_;
};

}  // namespace tessary::ClinicalNotePrompts
