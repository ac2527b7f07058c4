// The facts of one heading as the model reads them, and the prompt that asks
// for one section of a long session's note from such a block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Modes/Clinical/Format.h"
#include "Modes/Clinical/RecordEntry.h"

namespace tessary::ClinicalNotePrompts {

// "Facts for ## <heading>:" and the entries' lines sorted by turn (stable), or
// "(none)". The proposal kind's heading says how answers are to be read.
std::string factsBlock(const Format& format, std::string_view heading,
                       const std::vector<RecordEntry>& entries);

struct SectionPrompt {
  std::string heading;
  std::string prompt;

  friend bool operator==(const SectionPrompt&, const SectionPrompt&) = default;
};

// The prompt for part `index` (from 0) of the `partCount` parts of a heading's facts.
SectionPrompt sectionPrompt(std::size_t index, std::size_t partCount, const std::string& heading,
                            const std::vector<RecordEntry>& entries, const Format& format);

}  // namespace tessary::ClinicalNotePrompts
