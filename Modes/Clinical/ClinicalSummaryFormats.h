// The clinical-note formats as the summary catalogue offers them, so that the
// catalogue's built-in summary list ends with SOAP, DAP and BIRP.
#pragma once

#include <vector>

#include "Modes/Catalogue/SummaryPrompts.h"

namespace tessary::ClinicalNotePrompts {

// One entry per format of `all()`, in its order.
std::vector<ClinicalSummaryFormat> summaryFormats();

}  // namespace tessary::ClinicalNotePrompts
