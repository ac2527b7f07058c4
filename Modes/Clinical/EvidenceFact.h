// One fact the language model listed for a transcript, as parsed from a line
// "T<turn> | <kind> | <fact> | "<quote>"".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Modes/Clinical/EvidenceKind.h"

namespace tessary::ClinicalNotePrompts {

struct EvidenceFact {
  std::optional<std::int64_t> turn;
  std::optional<EvidenceKind> kind;
  std::string fact;   // the model's own words
  std::string quote;  // the speaker's exact words without enclosing quotes; may be empty
  std::string raw;    // the whole line, trimmed, list markers removed

  friend bool operator==(const EvidenceFact&, const EvidenceFact&) = default;
};

}  // namespace tessary::ClinicalNotePrompts
