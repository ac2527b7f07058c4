// Manual titles: the side store "title_overrides.json" (document id -> the
// title the user gave), its writers and readers, the per-recording chain of
// renames, the copy of a manual title into the index and its start-up repair.
// Every read-modify-write of the file runs under one lock, so a rename and a
// single-title write never overwrite each other's titles.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "App/DocumentOperations/ModelPort.h"

namespace tessary::docops {

inline constexpr const char* kTitleOverridesLabel = "renamed titles";
using TitleMap = std::map<std::string, std::string>;

// "title_overrides.json" in the support folder (the folder created when possible).
std::filesystem::path titleOverridesURL();
// Held around every read-modify-write of the file.
std::mutex& titleOverridesMutex();

// Stores one manual title (trimmed); false for a blank title, an unreadable
// file (left alone) or a failed write. Never throws.
bool writeTitleOverride(const std::string& docID, const std::string& title);
// Removes the recording's entry; false when the file is unreadable (left
// alone) or cannot be written. No file or no entry is fine.
bool removeTitleOverride(const std::string& docID);
// The titles; empty (logged) when the file is absent or unreadable.
TitleMap titleOverridesOrEmpty();
// The manual title trimmed, or none when absent, blank or unreadable.
std::optional<std::string> manualTitleOverride(const std::string& docID);

namespace ManualTitles {

// None when there is no file; throws SidecarError::unreadable("renamed titles").
std::optional<TitleMap> load();
// True for a non-blank manual title, and for every document while the file is unreadable.
bool isManual(const std::string& docID);
// Copies the title into the document's row (title only) and re-indexes it.
// False when the row is gone or the write failed (logged, failure callback).
bool commitCanonicalTitle(const std::string& title, const std::string& docID);
// Called with (document id, title) when a commit fails; the model installs it.
void setOnCommitFailure(std::function<void(const std::string&, const std::string&)> callback);
// Commits manual titles the index does not hold yet. Returns (reconciled, failed).
std::pair<int, int> reconcileInterruptedRenames();

}  // namespace ManualTitles

// Runs the renames of one recording strictly one after another, in the order
// they were queued; different recordings do not wait for each other.
class RenameQueue {
 public:
  static RenameQueue& shared();
  std::shared_future<void> enqueue(const std::string& key, std::function<void()> operation);
  // Waits for the last rename queued for `key`.
  void wait(const std::string& key);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_future<void>> chains_;
};

// Renames the row and records the manual title, then queues its commit into
// the index. Failures become an action problem with the title as its draft.
void renameDocument(DocumentModel& model, const std::string& rowID, const std::string& title);
// Returns when the last rename queued for the document has finished.
void awaitRenameCommit(const std::string& docID);

// The problem texts of a failed title commit and of a failed indexing.
std::string canonicalTitleFailureText(const std::string& title);
// `rowName`: the transcripts row's name, else the meetings row's title, else none.
std::string indexFailureText(const std::optional<std::string>& rowName);

}  // namespace tessary::docops
