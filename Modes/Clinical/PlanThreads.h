// Joins the proposals of a session with the answers they got, so that the
// record says who proposed each step, who agreed and who turned it down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Modes/Clinical/EvidenceFact.h"
#include "Modes/Clinical/RecordEntry.h"

namespace tessary::ClinicalNotePrompts {

// A placed proposal or reply, with its turn and the speaker the build gave it.
struct PlanItem {
  EvidenceFact fact;
  std::int64_t turn;
  std::string speaker;
};

struct PlanLine {
  std::string line;
  bool isStepForLater;  // only such lines reach the sectioned record

  friend bool operator==(const PlanLine&, const PlanLine&) = default;
};

struct PlanThreads {
  std::vector<PlanLine> planLines;            // proposals for after the session
  std::vector<RecordEntry> techniqueEntries;  // proposals for right now, in the room
  std::vector<RecordEntry> reportedEntries;   // replies that answer no proposal
};

// Items in the build's order; rule order matters, see the .cpp.
PlanThreads planThreads(const std::vector<PlanItem>& items);

}  // namespace tessary::ClinicalNotePrompts
