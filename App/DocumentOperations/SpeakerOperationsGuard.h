// The speaker services' guard and the model's speaker wrappers: every speaker
// operation runs under a claim of kind `speakers` and a writer ticket, so it
// cannot run beside another operation on its recording, and exporting or
// deleting all data waits for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/DiarizationComposition/SpeakerOutcomes.h"
#include "App/DiarizationComposition/SpeakerPorts.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/VaultWriters.h"

namespace tessary::docops {

// The label of the whole-library operation that holds the library now.
std::string libraryHolderLabel();

// Shows or clears (none) a speaker operation's status text; the model installs it.
using SpeakerStatus = std::function<void(const std::optional<std::string>&)>;

// `body` under a `speakers` claim with `label` and a ticket described by the
// label in lower case. Refused: `busy` of the blocker's label.
template <class R>
R withSpeakersOperation(const std::string& label, const std::string& docID,
                        const std::function<R(const std::string&)>& busy, const std::function<R()>& body,
                        const SpeakerStatus& status = {}) {
  return DocumentOperations::shared().withSpeakersOperation<R>(label, docID, busy, [&]() -> R {
    std::string what = label;
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] - 'A' + 'a');
    WriterTicket ticket(what);
    if (!ticket) return busy(libraryHolderLabel());
    if (status) status(label);
    struct Clear {
      const SpeakerStatus& status;
      ~Clear() {
        if (status) status(std::nullopt);
      }
    } clear{status};
    return body();
  });
}

inline DiarizationOutcome withSpeakersOperationForDiarization(const std::string& label, const std::string& docID,
                                                              const std::function<DiarizationOutcome()>& body,
                                                              const SpeakerStatus& status = {}) {
  return withSpeakersOperation<DiarizationOutcome>(
      label, docID, [](const std::string& blocker) { return busy_outcome::diarization(SpeakerCorrectionFailure::busy(blocker)); },
      body, status);
}

inline SpeakerRenameResult withSpeakersOperationForRename(const std::string& docID,
                                                          const std::function<SpeakerRenameResult()>& body,
                                                          const SpeakerStatus& status = {}) {
  return withSpeakersOperation<SpeakerRenameResult>(
      "Renaming a speaker", docID,
      [](const std::string& blocker) { return busy_outcome::rename(SpeakerCorrectionFailure::busy(blocker)); }, body,
      status);
}

inline SpeakerMutation withSpeakersOperationResult(const std::string& label, const std::string& docID,
                                                   const std::function<SpeakerMutation()>& body,
                                                   const SpeakerStatus& status = {}) {
  return withSpeakersOperation<SpeakerMutation>(
      label, docID, [](const std::string& blocker) { return busy_outcome::mutation(SpeakerCorrectionFailure::busy(blocker)); },
      body, status);
}

// The guard the speaker services are given (`SpeakerServices::operations`).
class SpeakerGuard : public speakers::SpeakerOperationGuard {
 public:
  explicit SpeakerGuard(SpeakerStatus status = {}) : status_(std::move(status)) {}
  std::optional<std::string> runExclusive(const DocumentID& documentID, std::string_view status,
                                          const std::function<void()>& body) override;

 private:
  SpeakerStatus status_;
};

// The indexer handle as the speaker services' port.
class HandleIndexer : public speakers::DocumentIndexer {
 public:
  void index(const DocumentID& documentID) override;
};

}  // namespace tessary::docops
