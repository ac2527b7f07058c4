// The first stage of a clinical note: the transcript numbered by turns, the
// prompt asking the model to list the facts of one part, the parser of its
// answer, and the checks of each fact against the turns it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Modes/Clinical/EvidenceFact.h"
#include "Modes/Clinical/TurnTable.h"

namespace tessary::ClinicalNotePrompts {

// Each non-blank line, trimmed of horizontal white space, as "[T<n>] line",
// n from 1; joined by line feeds with none at the end.
std::string numberTurns(std::string_view transcript);

// The fact-listing prompt for part `part` (from 1) of `partCount`. `lead` is
// the end of the previous part, shown for context only; empty when none.
std::string evidencePrompt(int part, int partCount, std::string_view transcript, std::string_view lead);

// One fact per line that yields one, in line order. Lines without the "|"
// fields still become facts (no turn, no kind) so that nothing is lost.
std::vector<EvidenceFact> parseEvidence(std::string_view answer);

// Drops parenthesised turn references such as "(T12)" or "(T4, T5)" and the
// spaces or tabs before them.
std::string withoutTurnReferences(std::string_view note);

// Lower case, curly quotes straightened, everything but letters, numbers and
// the apostrophe made a separator; words joined by single spaces.
std::string normalisedWords(std::string_view text);

// Moves a fact whose quote is not in its stated turn to the nearest turn that
// holds the quote. Same length and order; only `turn` changes.
std::vector<EvidenceFact> anchorTurnsByQuote(const std::vector<EvidenceFact>& facts, const TurnTable& table);

}  // namespace tessary::ClinicalNotePrompts
