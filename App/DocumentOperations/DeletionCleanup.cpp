#include "App/DocumentOperations/DeletionCleanup.h"

#include <algorithm>
#include <system_error>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/DeletionCleanupPlan.h"
#include "App/DocumentOperations/ErrorText.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/DocumentOperations/SideFiles.h"
#include "App/DocumentOperations/SpeakerCounts.h"
#include "App/DocumentOperations/Trash.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "Capture/Spool/SpoolSession.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Json/Coding.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::docops {
namespace fs = std::filesystem;

namespace {

void note(const std::string& docID, const std::string& text) { log::line("deleteDocument", docID + " " + text); }

// Step 2: deletes the nodes, then reads them back; a node that cannot be read back counts as present.
std::vector<std::string> deleteNodes(const std::string& docID, const std::vector<std::string>& nodeIDs) {
  if (nodeIDs.empty()) return {};
  auto index = AppStores::index();
  for (const auto& nodeID : nodeIDs) {
    try {
      index->deleteNode(NodeID(nodeID));
    } catch (...) {
      note(docID, "node " + nodeID + " not deleted: " + errorText(std::current_exception()));
    }
  }
  std::vector<Node> remaining;
  try {
    remaining = index->allNodesStrict();
  } catch (...) {
    note(docID, "nodes could not be read back: " + errorText(std::current_exception()));
    return nodeIDs;
  }
  std::vector<std::string> present;
  for (const auto& nodeID : nodeIDs) {
    if (std::any_of(remaining.begin(), remaining.end(), [&](const Node& n) { return n.id.rawValue() == nodeID; })) {
      present.push_back(nodeID);
    }
  }
  return present;
}

}  // namespace

std::vector<fs::path> notesFolders() {
  std::vector<fs::path> folders;
  for (const fs::path& folder : {MarkdownStore::storageRoot() / "notes", shell::appSupportDirectory() / "notes"}) {
    const fs::path normal = folder.lexically_normal();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
  }
  return folders;
}

std::vector<fs::path> filesNamed(const std::string& docID, const std::vector<fs::path>& folders) {
  std::vector<fs::path> found;
  if (docID.empty()) return found;
  const std::string prefix = docID + ".";
  for (const auto& folder : folders) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) continue;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
  }
  return found;
}

bool trashFiles(const std::string& docID, const std::vector<fs::path>& folders) {
  bool allMoved = true;
  for (const auto& file : filesNamed(docID, folders)) {
    try {
      moveToTrash(file);
    } catch (const std::exception& e) {
      note(docID, "could not remove " + file.filename().string() + ": " + e.what());
      allMoved = false;
    }
  }
  return allMoved;
}

bool removeRawSessions(const std::string& docID) {
  const fs::path root = shell::appSupportDirectory() / "meeting_sessions";
  std::error_code ec;
  if (!fs::exists(root, ec)) return true;
  fs::directory_iterator entries(root, ec);
  if (ec) {
    log::line("deleteDocument", "raw session root unreadable — cannot confirm " + docID + " is gone");
    return false;
  }
  bool removedAll = true;
  for (const auto& entry : entries) {
    capture::SpoolSession session;
    try {
      session = json::decodeText<capture::SpoolSession>(files::readFile(entry.path() / "session.json"));
    } catch (...) {
      continue;
    }
    if (session.documentID != docID) continue;
    std::error_code removal;
    fs::remove_all(entry.path(), removal);
    if (removal) {
      log::line("deleteDocument", "raw session " + entry.path().filename().string() + " not removed: " + removal.message());
      removedAll = false;
    }
  }
  return removedAll;
}

std::vector<DeletedArtifact> cleanUpDeletedDocument(const std::string& docID, const std::vector<std::string>& nodeIDs) {
  std::vector<DeletedArtifact> left;
  const auto handles = appHandles();

  if (handles.dropFromIndexQueue) handles.dropFromIndexQueue(DocumentID(docID));

  const auto present = deleteNodes(docID, nodeIDs);
  if (!present.empty()) left.push_back(DeletedArtifact::memory);

  if (!trashFiles(docID, notesFolders())) left.push_back(DeletedArtifact::transcript);
  if (!trashFiles(docID, {shell::appSupportDirectory() / "audio"})) left.push_back(DeletedArtifact::recording);

  if (handles.removeMeetingPrep) {
    try {
      handles.removeMeetingPrep(docID);
    } catch (...) {
      left.push_back(DeletedArtifact::prep);
      note(docID, "prep sidecar not removed: " + errorText(std::current_exception()));
    }
  }
  if (handles.removeRunningTranscript && !handles.removeRunningTranscript(docID)) {
    left.push_back(DeletedArtifact::workingAudio);
  }
  if (!removeRawSessions(docID)) left.push_back(DeletedArtifact::workingAudio);

  if (titleOverridesOrEmpty().contains(docID)) {
    removeTitleOverride(docID);
    if (titleOverridesOrEmpty().contains(docID)) left.push_back(DeletedArtifact::title);
  }
  if (loadSpeakerCounts().contains(docID)) {
    removeSpeakerCount(docID);
    if (loadSpeakerCounts().contains(docID)) left.push_back(DeletedArtifact::speakers);
  }

  const fs::path jobs = capture::MeetingJobStore::root(shell::appSupportDirectory());
  try {
    capture::MeetingJobStore::remove(docID, jobs);
  } catch (...) {
    note(docID, "job file not removed: " + errorText(std::current_exception()));
  }
  try {
    if (capture::MeetingJobStore::load(docID, jobs)) left.push_back(DeletedArtifact::job);
  } catch (...) {
    left.push_back(DeletedArtifact::job);
  }

  try {
    if (!left.empty() && !docID.empty()) {
      updateDeletionCleanupPlan([&](CleanupPlan& plan) {
        plan[docID] = present;
        return true;
      });
    } else if (left.empty()) {
      updateDeletionCleanupPlan([&](CleanupPlan& plan) { return plan.erase(docID) > 0; });
    }
  } catch (...) {
    note(docID, "cleanup plan not updated: " + errorText(std::current_exception()));
  }
  return left;
}

}  // namespace tessary::docops
