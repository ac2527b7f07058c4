#include "Modes/Clinical/ClinicalSummaryFormats.h"

#include "Modes/Clinical/Format.h"

namespace tessary::ClinicalNotePrompts {

std::vector<ClinicalSummaryFormat> summaryFormats() {
  std::vector<ClinicalSummaryFormat> formats;
  for (const auto& format : all()) formats.push_back({format.key, format.name, format.instruction});
  return formats;
}

}  // namespace tessary::ClinicalNotePrompts
