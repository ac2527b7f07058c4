// The fixed rule texts of the clinical-note prompts. The first three are
// blocks of every note format's instruction; `evidenceRules` tells the model
// how to list the facts of a transcript, one line per fact.
#pragma once

#include <string_view>

namespace tessary::ClinicalNotePrompts {

extern const std::string_view groundingRules;
extern const std::string_view placementRules;
extern const std::string_view formattingRules;
extern const std::string_view evidenceRules;

}  // namespace tessary::ClinicalNotePrompts
