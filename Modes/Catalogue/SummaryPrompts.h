// The built-in summary templates: one per kind of conversation, then one per
// clinical-note format.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Template.h"

namespace tessary {

// A clinical-note format as the summary list offers it. The formats themselves
// live with the clinical-note machinery, which builds on this library, so the
// caller hands them in (SOAP, DAP, BIRP in that order).
struct ClinicalSummaryFormat {
  std::string key;          // "soap"; the template id is "summary_" + key
  std::string name;         // "SOAP"
  std::string instruction;  // the complete note-writing instruction

  bool operator==(const ClinicalSummaryFormat&) const = default;
};

namespace SummaryPrompts {

// The shared opening of every category prompt; it ends in two line breaks.
extern const std::string_view basePrompt;

// Opens the prompt of a clinical-note template in place of the base prompt.
extern const std::string_view clinicalRecordOpening;

// The 17 category templates in their fixed order, followed by one template per
// clinical format, in the order given. Built afresh on every call.
std::vector<Template> buildCategories(std::span<const ClinicalSummaryFormat> clinicalFormats);

}  // namespace SummaryPrompts
}  // namespace tessary
