// Clinical formats for the catalogue tests. The real SOAP, DAP and BIRP
// formats live in the clinical library, which builds on this one; these stand
// in with the same keys and names and recognisable instructions.
#pragma once

#include <vector>

#include "Modes/Catalogue/SummaryPrompts.h"

namespace tessary::testing_support {

inline std::vector<ClinicalSummaryFormat> clinicalFormatsForTests() {
  return {
      {"soap", "SOAP", "Write a SOAP note.\n\n## Subjective"},
      {"dap", "DAP", "Write a DAP note.\n\n## Data"},
      {"birp", "BIRP", "Write a BIRP note.\n\n## Behavior"},
  };
}

}  // namespace tessary::testing_support
