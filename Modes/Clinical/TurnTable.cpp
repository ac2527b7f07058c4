#include "Modes/Clinical/TurnTable.h"

#include "Core/Text/Text.h"
#include "Modes/Clinical/ClinicalText.h"

namespace tessary::ClinicalNotePrompts {

namespace {

constexpr std::size_t kMaxLabelCharacters = 40;

// A label holding sentence punctuation or quotes is the start of what was said.
bool looksLikeSpeakerLabel(std::string_view label) {
  if (label.empty() || text::graphemeCount(label) > kMaxLabelCharacters) return false;
  for (std::string_view forbidden : {".", "!", "?", "\"", "\u201C", "\u201D"}) {
    if (detail::holds(label, forbidden)) return false;
  }
  return true;
}

TurnEntry entryFor(std::string_view rest) {
  const auto colon = rest.find(": ");
  if (colon != std::string_view::npos) {
    const auto label = rest.substr(0, colon);
    if (looksLikeSpeakerLabel(label)) return {std::string(label), std::string(rest.substr(colon + 2))};
  }
  return {std::nullopt, std::string(rest)};
}

}  // namespace

TurnTable TurnTable::build(const std::vector<std::string>& parts) {
  TurnTable table;
  for (const auto& part : parts) {
    for (auto line : detail::nonEmptyLines(part)) {
      if (!line.starts_with("[T")) continue;
      const auto close = line.find(']');
      if (close == std::string_view::npos) continue;
      const auto turn = detail::parseDecimal(line.substr(2, close - 2));
      if (!turn) continue;
      const std::string rest = text::trimmingWhitespaceAndNewlines(line.substr(close + 1));
      auto entry = entryFor(rest);
      auto [existing, inserted] = table.entries_.try_emplace(*turn, entry);
      if (!inserted) existing->second.text += " " + entry.text;
    }
  }
  return table;
}

const TurnEntry* TurnTable::find(std::int64_t turn) const {
  const auto found = entries_.find(turn);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace tessary::ClinicalNotePrompts
