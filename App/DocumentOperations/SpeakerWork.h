// The model's speaker jobs (identify, identify after a re-transcription,
// rename, show a rename's problem) and the re-reading of a recording's
// action items into the knowledge graph.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/DiarizationComposition/SpeakerOutcomes.h"
#include "App/DocumentOperations/ModelPort.h"
#include "App/DocumentOperations/SpeakerOperationsGuard.h"

namespace tessary::docops {

// Identifies the recording's speakers (through `identify`, under a speakers
// claim with a ticket), then reloads transcripts and meetings.
DiarizationOutcome identifySpeakers(DocumentModel& model, const std::string& docID,
                                    const std::function<DiarizationOutcome()>& identify,
                                    const SpeakerStatus& status = {});
// The same run without the busy id and the reloads.
DiarizationOutcome identifySpeakersAfterReTranscribe(const std::string& docID,
                                                     const std::function<DiarizationOutcome()>& identify);

// Renames a speaker under a "Renaming a speaker" claim, shows its problems and
// reloads transcripts and meetings when a line changed.
SpeakerRenameResult renameSpeaker(DocumentModel& model, const std::string& docID,
                                  const std::function<SpeakerRenameResult()>& rename);
// A failed transcript change, else a failed voice enrolment, is shown.
void reportSpeakerRename(DocumentModel& model, const SpeakerRenameResult& result);

struct ExtractionOutcome {
  int actionItems = 0;
  int added = 0;
  bool failed = false;
  bool operator==(const ExtractionOutcome&) const = default;
};
inline constexpr const char* kReReadFailed =
    "Couldn’t re-read the action items from this recording. Nothing was changed — please try again.";
ExtractionOutcome reExtractActions(DocumentModel& model, const std::string& docID);

}  // namespace tessary::docops
