#include "App/DocumentOperations/SpeakerWork.h"

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/ErrorText.h"
#include "Core/Log/Log.h"

namespace tessary::docops {

DiarizationOutcome identifySpeakers(DocumentModel& model, const std::string& docID,
                                    const std::function<DiarizationOutcome()>& identify, const SpeakerStatus& status) {
  model.setDiarizingDocID(docID);
  auto outcome = withSpeakersOperationForDiarization("Identifying speakers", docID, identify, status);
  model.reloadTranscriptsAndMeetings();
  model.setDiarizingDocID(std::nullopt);
  return outcome;
}

DiarizationOutcome identifySpeakersAfterReTranscribe(const std::string& docID,
                                                     const std::function<DiarizationOutcome()>& identify) {
  return withSpeakersOperationForDiarization("Identifying speakers", docID, identify);
}

void reportSpeakerRename(DocumentModel& model, const SpeakerRenameResult& result) {
  if (const auto* failure = result.transcript.failure()) {
    model.setIndexingProblem(failure->message());
  } else if (result.voice.kind() == VoiceEnrolment::Kind::failed) {
    model.setIndexingProblem(result.voice.sentence());
  }
}

SpeakerRenameResult renameSpeaker(DocumentModel& model, const std::string& docID,
                                  const std::function<SpeakerRenameResult()>& rename) {
  auto result = withSpeakersOperationForRename(docID, rename);
  reportSpeakerRename(model, result);
  const auto* committed = result.transcript.committedValue();
  if (committed && committed->changed > 0) model.reloadTranscriptsAndMeetings();
  return result;
}

ExtractionOutcome reExtractActions(DocumentModel& model, const std::string& docID) {
  if (!requiredModelsReady()) {
    model.setModelsNeeded("summary");
    return {0, 0, true};
  }
  auto& guard = DocumentOperations::shared();
  auto grant = guard.begin(DocumentOperations::Kind::extract, docID);
  if (!grant.granted()) {
    auto blocker = guard.conflict(DocumentOperations::Kind::extract, docID);
    if (blocker && blocker->docID != docID) {
      model.setActionProblem(grant.refusal);
    } else {
      model.setActionProblem((blocker ? blocker->label : std::string("Extracting actions")) +
                             " is still running on this recording. Wait for that to finish, then try again.");
    }
    return {0, 0, true};
  }
  return guard.runClaimed(*grant.claim, [&] {
    model.setExtractingDocID(docID);
    const auto before = model.citedCommitmentIDs(docID);
    bool threw = false;
    bool reportedNew = false;
    try {
      auto handles = appHandles();
      if (handles.extractMemory) reportedNew = handles.extractMemory(docID);
    } catch (...) {
      threw = true;
      log::line("reExtractActions", docID + ": " + errorText(std::current_exception()));
    }
    const auto after = model.citedCommitmentIDs(docID);
    model.reloadTranscriptsMeetingsAndCommitments();
    if (after != before) model.reviewSourceChanged();
    int added = 0;
    for (const auto& id : after) added += before.contains(id) ? 0 : 1;
    const bool failed = threw || (reportedNew && after == before);
    if (failed) {
      model.setActionProblem(kReReadFailed);
      model.setIndexingProblem(model.actionProblemMessage());
    }
    model.setExtractingDocID(std::nullopt);
    return ExtractionOutcome{static_cast<int>(after.size()), added, failed};
  });
}

}  // namespace tessary::docops
