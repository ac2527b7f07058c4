#include "Modes/Clinical/EvidenceExtraction.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>

#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"
#include "Modes/Clinical/ClinicalText.h"
#include "Modes/Clinical/RuleTexts.h"

namespace tessary::ClinicalNotePrompts {

namespace {

using detail::holds;

// Removes any of `characters` (each one code point, given as UTF-8) from both
// ends of `text`.
std::string_view strippingEnds(std::string_view text, std::initializer_list<std::string_view> characters) {
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    for (auto c : characters) {
      if (text.starts_with(c)) {
        text.remove_prefix(c.size());
        changed = true;
      }
      if (text.ends_with(c)) {
        text.remove_suffix(c.size());
        changed = true;
      }
    }
  }
  return text;
}

// "T12", "t12", "[T12]" and "Turn 12" name turn 12; "12" and "T" name none.
// Digits of other scripts are found as the number but do not parse.
std::optional<std::int64_t> turnOfField(std::string_view field) {
  const std::string head = text::uppercased(strippingEnds(field, {"[", "]", " "}));
  if (!head.starts_with("T")) return std::nullopt;
  std::size_t runStart = std::string_view::npos;
  std::size_t offset = 0;
  std::size_t runEnd = field.size();
  for (auto character : detail::characters(field)) {
    const bool numeric = detail::isNumber(character);
    if (numeric && runStart == std::string_view::npos) runStart = offset;
    if (!numeric && runStart != std::string_view::npos) {
      runEnd = offset;
      break;
    }
    offset += character.size();
  }
  if (runStart == std::string_view::npos) return std::nullopt;
  return detail::parseDecimal(field.substr(runStart, runEnd - runStart));
}

std::optional<EvidenceFact> parseLine(std::string_view piece) {
  std::string line = text::trimmingWhitespaceAndNewlines(piece);
  for (;;) {
    std::string_view view = line;
    std::size_t marker = 0;
    if (view.starts_with("-") || view.starts_with("*")) {
      marker = 1;
    } else if (view.starts_with("\u2022")) {
      marker = std::string_view("\u2022").size();
    }
    if (marker == 0) break;
    line = text::trimmingWhitespaceAndNewlines(view.substr(marker));
  }
  if (line.empty()) return std::nullopt;

  // At most three splits: a fourth field keeps any further "|".
  std::vector<std::string> fields;
  std::string_view rest = line;
  while (fields.size() < 3) {
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) break;
    fields.push_back(text::trimmingWhitespaceAndNewlines(rest.substr(0, bar)));
    rest.remove_prefix(bar + 1);
  }
  fields.push_back(text::trimmingWhitespaceAndNewlines(rest));

  EvidenceFact fact;
  fact.raw = line;
  if (fields.size() < 3) {
    fact.fact = line;
    return fact;
  }
  fact.turn = turnOfField(fields[0]);
  fact.kind = evidenceKind(text::lowercased(fields[1]));
  fact.fact = fields[2];
  if (fields.size() == 4) fact.quote = std::string(strippingEnds(fields[3], {"\"", "\u201C", "\u201D", " "}));
  return fact;
}

}  // namespace

std::string numberTurns(std::string_view transcript) {
  std::string numbered;
  int turn = 0;
  for (auto piece : detail::nonEmptyLines(transcript)) {
    const std::string line = text::trimmingWhitespace(piece);
    if (line.empty()) continue;
    if (turn > 0) numbered += '\n';
    numbered += "[T" + std::to_string(++turn) + "] " + line;
  }
  return numbered;
}

std::string evidencePrompt(int part, int partCount, std::string_view transcript, std::string_view lead) {
  if (partCount < 2) {
    std::string prompt =
        "Below is the transcript of one session. List the facts in it that a clinician's note could need, in "
        "the order they occur. The note will be written from your list alone, so the list must keep "
        "everything the note needs and add nothing.\n\n";
    prompt += evidenceRules;
    prompt += "\n\nTranscript:\n";
    prompt += transcript;
    return prompt;
  }
  const std::string partText = std::to_string(part);
  std::string prompt =
      "Below is part " + partText + " of " + std::to_string(partCount) +
      " of the transcript of one long session. List the facts in THIS part that a clinician's "
      "note could need, in the order they occur. The note will be written from the lists for every "
      "part alone, so the list must keep everything the note needs and add nothing.\n\n";
  prompt += evidenceRules;
  if (!lead.empty()) {
    prompt += "\n\nThe end of part " + std::to_string(part - 1) +
              ", for context only. Its facts are already listed: list none of them again, but use it to "
              "understand what a line in part " +
              partText + " answers or replies to.\n";
    prompt += lead;
  }
  prompt += "\n\nTranscript part " + partText + ":\n";
  prompt += transcript;
  return prompt;
}

std::vector<EvidenceFact> parseEvidence(std::string_view answer) {
  std::vector<EvidenceFact> facts;
  for (auto piece : detail::nonEmptyLines(answer)) {
    if (auto fact = parseLine(piece)) facts.push_back(std::move(*fact));
  }
  return facts;
}

std::string withoutTurnReferences(std::string_view note) {
  static const text::Regex references("[ \\t]*\\((?:T\\d+)(?:\\s*(?:,|;|and|\u2013|-)\\s*T\\d+)*\\)");
  return references.replacingAll(note, "");
}

std::string normalisedWords(std::string_view input) {
  const std::string lowered = text::lowercased(input);
  std::string spaced;
  spaced.reserve(lowered.size());
  for (auto character : detail::characters(lowered)) {
    if (character == "\u2019" || character == "\u2018" || character == "'") {
      spaced += '\'';
    } else if (detail::isLetterOrNumber(character)) {
      spaced += character;
    } else {
      // Double quotes, curly or straight, are separators like any punctuation.
      spaced += ' ';
    }
  }
  std::string words;
  for (auto word : detail::spaceWords(spaced)) {
    if (!words.empty()) words += ' ';
    words += word;
  }
  return words;
}

std::vector<EvidenceFact> anchorTurnsByQuote(const std::vector<EvidenceFact>& facts, const TurnTable& table) {
  std::vector<std::pair<std::int64_t, std::string>> turnWords;
  std::map<std::int64_t, std::size_t> indexOfTurn;
  for (const auto& [turn, entry] : table.entries()) {
    indexOfTurn[turn] = turnWords.size();
    turnWords.emplace_back(turn, normalisedWords(entry.text));
  }

  std::vector<EvidenceFact> anchored = facts;
  for (auto& fact : anchored) {
    if (!fact.turn) continue;
    const std::string quote = normalisedWords(fact.quote);
    const auto words = detail::spaceWords(quote);
    if (words.size() < 2) continue;
    if (const auto own = indexOfTurn.find(*fact.turn);
        own != indexOfTurn.end() && holds(turnWords[own->second].second, quote)) {
      continue;
    }

    std::string opening;
    for (std::size_t i = 0; i < words.size() && i < 6; ++i) {
      if (i > 0) opening += ' ';
      opening += words[i];
    }
    for (const std::string& phrase : {quote, opening}) {
      std::optional<std::int64_t> nearest;
      std::uint64_t nearestDistance = std::numeric_limits<std::uint64_t>::max();
      for (const auto& [turn, normalised] : turnWords) {
        if (!holds(normalised, phrase)) continue;
        // Ascending turns and a strict comparison: of two equally near turns the earlier wins.
        const auto distance = turn > *fact.turn
                                  ? static_cast<std::uint64_t>(turn) - static_cast<std::uint64_t>(*fact.turn)
                                  : static_cast<std::uint64_t>(*fact.turn) - static_cast<std::uint64_t>(turn);
        if (distance < nearestDistance) {
          nearest = turn;
          nearestDistance = distance;
        }
      }
      if (nearest) {
        fact.turn = nearest;
        break;
      }
    }
  }
  return anchored;
}

}  // namespace tessary::ClinicalNotePrompts
