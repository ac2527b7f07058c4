// The clinical note formats (SOAP, DAP, BIRP): their headings, the heading
// each kind of evidence belongs under, and the complete instruction the
// language model writes a note by.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Modes/Clinical/EvidenceKind.h"

namespace tessary::ClinicalNotePrompts {

// One heading of a format with what belongs under it; the description only
// goes into the instruction.
struct FormatSection {
  std::string heading;
  std::string description;
};

struct Format {
  std::string key;                    // "soap", "dap", "birp"
  std::string name;                   // "SOAP", "DAP", "BIRP"
  std::vector<std::string> sections;  // headings in note order, without "## "
  std::string instruction;
  std::map<EvidenceKind, std::string> placement;  // the heading of each noted kind

  // The heading `kind` belongs under, or nothing (questions, other lines).
  std::optional<std::string> heading(EvidenceKind kind) const;

  // Assembles the instruction. `noteName` is how the instruction calls the
  // note ("SOAP note"). A placement that does not map exactly the noted kinds
  // to headings of `sections` is a programming error and stops the process.
  static Format make(std::string key, std::string name, std::string_view noteName,
                     const std::vector<FormatSection>& sections,
                     std::map<EvidenceKind, std::string> placement);

  friend bool operator==(const Format&, const Format&) = default;
};

// Built once, on first use, from any thread.
const Format& soap();
const Format& dap();
const Format& birp();
// SOAP, DAP, BIRP.
const std::vector<Format>& all();

}  // namespace tessary::ClinicalNotePrompts
