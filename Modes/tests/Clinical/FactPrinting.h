// Readable failure messages for the clinical values.
#pragma once

#include <ostream>

#include "Modes/Clinical/EvidenceFact.h"
#include "Modes/Clinical/PlanThreads.h"
#include "Modes/Clinical/RecordEntry.h"
#include "Modes/Clinical/TurnTable.h"

namespace tessary::ClinicalNotePrompts {

inline void PrintTo(const EvidenceFact& fact, std::ostream* out) {
  *out << "{turn " << (fact.turn ? std::to_string(*fact.turn) : "none") << ", kind "
       << (fact.kind ? std::string(rawValue(*fact.kind)) : "none") << ", fact \"" << fact.fact
       << "\", quote \"" << fact.quote << "\", raw \"" << fact.raw << "\"}";
}

inline void PrintTo(const TurnEntry& entry, std::ostream* out) {
  *out << "{" << entry.speaker.value_or("(no speaker)") << ": \"" << entry.text << "\"}";
}

inline void PrintTo(const RecordEntry& entry, std::ostream* out) {
  *out << "{T" << entry.turn << " " << entry.line << "}";
}

inline void PrintTo(const PlanLine& line, std::ostream* out) {
  *out << (line.isStepForLater ? "[for later] " : "[not flagged] ") << line.line;
}

}  // namespace tessary::ClinicalNotePrompts
