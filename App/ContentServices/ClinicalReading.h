// How clinical-note summaries read a record: always as a long record, with
// evidence listed per numbered part, an evidence record, and the note written
// whole or heading by heading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/Output.h"
#include "Modes/Clinical/Format.h"
#include "Pipelines/Content/LongRecordReading.h"

namespace tessary {

// The first clinical format (SOAP, DAP, BIRP) whose key equals `key` exactly.
const ClinicalNotePrompts::Format* clinicalNoteFormat(std::string_view key);

// The long-record plan of a clinical format.
LongRecordReading clinicalReadingPlan(const ClinicalNotePrompts::Format& format);

// The clinical plan of the format whose built-in template has this identifier
// (compared without regard to letter case), else the meeting plan.
LongRecordReading longRecordReading(std::string_view templateID);

// The clinical plan for a summary whose category is a clinical format key,
// else the meeting plan.
LongRecordReading longRecordReading(const OutputKind& kind);

}  // namespace tessary
