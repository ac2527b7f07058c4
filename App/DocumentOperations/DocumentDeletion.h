// Deleting recordings: the committing deletion of one recording behind its
// journal entry, the batch the library screens run, the start-up retry of
// unfinished cleanups, and the sentence the user sees afterwards.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/DocumentOperations/DeletedArtifact.h"
#include "App/DocumentOperations/ModelPort.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::docops {

struct DocumentDeleteResult {
  std::string docID;
  bool committed = false;
  std::vector<DeletedArtifact> pending;
  std::optional<std::string> abortReason;
  bool operator==(const DocumentDeleteResult&) const = default;
};

// Citations of nodes grouped by the cited node's id, in their order.
std::map<std::string, std::vector<Provenance>> provenanceByRef(const std::vector<Provenance>& provenance);
// Whether the node goes with the recording: not a person, cited in it, and cited nowhere else.
bool nodeOwnedByDocument(const std::string& refID, const std::vector<Provenance>& provenance,
                         const std::set<std::string>& people, const std::set<std::string>& segmentIDs);

// Deletes one recording's rows behind its cleanup plan, then cleans up the rest.
DocumentDeleteResult deleteDocumentTransaction(const std::string& docID);
// Cleans up again after deletions a quit or failure interrupted; drops plans
// whose recording still exists. What is still left, by phrase.
std::vector<DeletedArtifact> retryPendingDeletionCleanup();

// Deletes the recordings one after another under `delete` claims; stops at
// the first that fails. Publishes the summary sentence when there is one.
std::vector<DocumentDeleteResult> runDocumentDeletions(DocumentModel& model, const std::vector<std::string>& docIDs);
// The batch, then the reloads (and the review callback after a deletion).
void deleteDocuments(DocumentModel& model, const std::vector<std::string>& docIDs);

std::optional<std::string> deletionSummary(DocumentModel& model, const std::vector<DocumentDeleteResult>& results,
                                           int requested);
std::string deletionDisplayName(DocumentModel& model, const std::string& docID);

}  // namespace tessary::docops
