#include "App/DiagnosticCommands/Verbs/RecoverMeetingVerb.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"

namespace tessary::headless {

void runRecoverMeetingVerb(const Value& id, const MeetingRebuild& rebuild) {
  if (!id || id->empty()) {
    writeErr("usage: Tessary --recover-meeting <docID>\n");
    return;
  }
  writeErr("▸ Recovering meeting " + *id + " from its saved audio…\n");
  const auto result = rebuild(*id);
  writeOut(formatted("\n--- recover-meeting ---\nsegments:   %d\nsummarized: %@\nextracted:  %@\n--- end ---\n",
                     {result.segments, result.summarized ? "yes" : "no", result.extracted ? "yes" : "no"}));
}

}  // namespace tessary::headless
