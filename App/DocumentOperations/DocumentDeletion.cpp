#include "App/DocumentOperations/DocumentDeletion.h"

#include <algorithm>

#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/DeletionCleanup.h"
#include "App/DocumentOperations/DeletionCleanupPlan.h"
#include "App/DocumentOperations/DocumentOperations.h"
#include "App/DocumentOperations/ErrorText.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::docops {

namespace {

void note(const std::string& docID, const std::string& text) { log::line("deleteDocument", docID + " " + text); }

DocumentDeleteResult notCommitted(const std::string& docID, std::string reason) {
  return {docID, false, {}, std::move(reason)};
}

}  // namespace

std::map<std::string, std::vector<Provenance>> provenanceByRef(const std::vector<Provenance>& provenance) {
  std::map<std::string, std::vector<Provenance>> groups;
  for (const auto& row : provenance) {
    if (row.refKind == Provenance::RefKind::node) groups[row.refID].push_back(row);
  }
  return groups;
}

bool nodeOwnedByDocument(const std::string& refID, const std::vector<Provenance>& provenance,
                         const std::set<std::string>& people, const std::set<std::string>& segmentIDs) {
  if (people.contains(refID)) return false;
  bool anyHere = false;
  bool allHere = true;
  for (const auto& row : provenance) {
    const bool here = segmentIDs.contains(row.segmentID.rawValue());
    anyHere = anyHere || here;
    allHere = allHere && here;
  }
  return anyHere && allHere;
}

DocumentDeleteResult deleteDocumentTransaction(const std::string& docID) {
  auto index = AppStores::index();
  const DocumentID id(docID);

  std::set<std::string> segmentIDs;
  try {
    for (const auto& segment : index->segments(id)) segmentIDs.insert(segment.id.rawValue());
  } catch (...) {
    const auto reason = errorText(std::current_exception());
    note(docID, "not attempted — could not read its segments: " + reason);
    return notCommitted(docID, reason);
  }
  std::vector<Provenance> provenance;
  try {
    provenance = index->allProvenance();
  } catch (...) {
    const auto reason = errorText(std::current_exception());
    note(docID, "not attempted — could not read its citations: " + reason);
    return notCommitted(docID, reason);
  }
  // Strict: a node list that cannot be read would let a person into the plan.
  std::set<std::string> people;
  try {
    for (const auto& node : index->allNodesStrict()) {
      if (node.payload.is<Person>()) people.insert(node.id.rawValue());
    }
  } catch (...) {
    const auto reason = errorText(std::current_exception());
    note(docID, "not attempted — could not read its memory entries: " + reason);
    return notCommitted(docID, reason);
  }
  std::vector<std::string> plan;
  for (const auto& [refID, rows] : provenanceByRef(provenance)) {
    if (nodeOwnedByDocument(refID, rows, people, segmentIDs)) plan.push_back(refID);
  }

  try {
    index->beginDeleting(id);
  } catch (...) {
    const auto reason = errorText(std::current_exception());
    note(docID, "not attempted — could not claim it for deletion: " + reason);
    return notCommitted(docID, reason);
  }
  if (!docID.empty()) {
    try {
      updateDeletionCleanupPlan([&](CleanupPlan& stored) {
        stored[docID] = plan;
        return true;
      });
    } catch (...) {
      const auto reason = errorText(std::current_exception());
      note(docID, "not attempted — its cleanup plan could not be recorded: " + reason);
      index->clearDeleting(id);
      return notCommitted(docID, reason);
    }
  }
  try {
    index->deleteDocument(id);
  } catch (...) {
    const auto reason = errorText(std::current_exception());
    note(docID, "NOT deleted: " + reason);
    index->clearDeleting(id);
    try {
      updateDeletionCleanupPlan([&](CleanupPlan& stored) { return stored.erase(docID) > 0; });
    } catch (...) {
      note(docID, "stale cleanup plan not cleared: " + errorText(std::current_exception()));
    }
    return notCommitted(docID, reason);
  }
  return {docID, true, cleanUpDeletedDocument(docID, plan), std::nullopt};
}

std::vector<DeletedArtifact> retryPendingDeletionCleanup() {
  std::vector<DeletedArtifact> left;
  auto index = AppStores::index();
  for (const auto& [docID, nodes] : pendingDeletionCleanupEntries()) {
    std::optional<Document> document;
    try {
      document = index->documentStrict(DocumentID(docID));
    } catch (...) {
      // Unknown whether the recording exists: keep the plan for the next start.
      note(docID, "cleanup retry postponed — its row could not be read: " + errorText(std::current_exception()));
      continue;
    }
    if (!document) {
      auto more = cleanUpDeletedDocument(docID, nodes);
      left.insert(left.end(), more.begin(), more.end());
      continue;
    }
    // The deletion never happened: drop the plan and lift the mark it left,
    // unless a deletion of it is running right now.
    try {
      updateDeletionCleanupPlan([&](CleanupPlan& plan) { return plan.erase(docID) > 0; });
    } catch (...) {
      note(docID, "moot cleanup plan not cleared: " + errorText(std::current_exception()));
    }
    auto running = DocumentOperations::shared().conflict(DocumentOperations::Kind::edit, docID);
    if (!running || running->kind != DocumentOperations::Kind::deleting) index->clearDeleting(DocumentID(docID));
  }
  return sortedByPhrase(left);
}

std::string deletionDisplayName(DocumentModel& model, const std::string& docID) {
  return model.recordingName(docID, true).value_or("That recording");
}

std::optional<std::string> deletionSummary(DocumentModel& model, const std::vector<DocumentDeleteResult>& results,
                                           int requested) {
  const int committed =
      static_cast<int>(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.committed; }));
  std::vector<std::string> sentences;
  auto failed = std::find_if(results.begin(), results.end(), [](const auto& r) { return !r.committed; });
  if (failed != results.end()) {
    const std::string name = deletionDisplayName(model, failed->docID);
    const int notAttempted = requested - static_cast<int>(results.size());
    std::string sentence;
    if (committed >= 1) {
      sentence = "Removed " + std::to_string(committed) + " of " + std::to_string(requested) + ". " + name +
                 " could not be deleted and nothing was removed for it";
      sentence += notAttempted >= 1 ? ", so the remaining " + std::to_string(notAttempted) + " were not attempted."
                                    : std::string(".");
      sentence += " Please try again.";
    } else {
      sentence = name + " could not be deleted. Nothing was removed — please try again.";
      if (notAttempted >= 1) sentence += " The other " + std::to_string(notAttempted) + " were left alone.";
    }
    sentences.push_back(sentence);
  }
  std::vector<DeletedArtifact> left;
  for (const auto& result : results) {
    if (result.committed) left.insert(left.end(), result.pending.begin(), result.pending.end());
  }
  if (!left.empty()) {
    sentences.push_back(std::string(committed == 1 ? "The library item was removed" : "The library items were removed") +
                        ", but this is still on disk: " + phrases(sortedByPhrase(left)) +
                        ". Tessary will retry the cleanup — until it succeeds, that data has not been erased.");
  }
  if (sentences.empty()) return std::nullopt;
  return joinedPhrases(sentences, " ");
}

std::vector<DocumentDeleteResult> runDocumentDeletions(DocumentModel& model, const std::vector<std::string>& docIDs) {
  std::vector<std::string> ids;
  for (const auto& id : docIDs) {
    if (!id.empty()) ids.push_back(id);
  }
  if (ids.empty()) return {};
  auto& guard = DocumentOperations::shared();
  // The claims running when the batch starts; each is withdrawn just before
  // its recording is claimed, so recordings a stopped batch never reaches keep theirs.
  std::map<std::string, std::string> noted;
  for (const auto& id : ids) {
    if (auto running = guard.conflict(DocumentOperations::Kind::edit, id); running && running->docID == id) {
      noted.emplace(id, running->token);
    }
  }
  std::vector<DocumentDeleteResult> results;
  for (const auto& id : ids) {
    std::optional<std::string> withdraw;
    if (auto found = noted.find(id); found != noted.end()) withdraw = found->second;
    auto grant = guard.claimForDeletion(id, withdraw);
    if (!grant.granted()) {
      results.push_back(notCommitted(id, grant.refusal));
      break;
    }
    auto result = DocumentOperations::withClaim(*grant.claim, [&] { return deleteDocumentTransaction(id); });
    guard.end(*grant.claim);
    results.push_back(result);
    if (!result.committed) break;
    model.forgetDeletedRecording(id);
  }
  if (auto sentence = deletionSummary(model, results, static_cast<int>(ids.size()))) model.setIndexingProblem(sentence);
  return results;
}

void deleteDocuments(DocumentModel& model, const std::vector<std::string>& docIDs) {
  auto results = runDocumentDeletions(model, docIDs);
  model.reloadAfterDeletion();
  if (std::any_of(results.begin(), results.end(), [](const auto& r) { return r.committed; })) {
    model.reviewSourceChanged();
  }
}

}  // namespace tessary::docops
