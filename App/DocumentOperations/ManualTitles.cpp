#include "App/DocumentOperations/ManualTitles.h"

#include "App/AppModel/Model/SideStores.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/ErrorText.h"
#include "App/Shell/Rules/SidecarError.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Log/Log.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::docops {

namespace {

std::mutex& callbackMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const std::string&, const std::string&)>& commitFailureCallback() {
  static std::function<void(const std::string&, const std::string&)> callback;
  return callback;
}

void store(const TitleMap& titles) {
  app::writeSidecar(kTitleOverridesLabel, titleOverridesURL(), app::encodeStringDictionary(titles), false);
}

}  // namespace

std::filesystem::path titleOverridesURL() {
  try {
    return shell::supportFileURL(app::sidecar::kTitleOverrides);
  } catch (...) {
    return shell::appSupportDirectory() / app::sidecar::kTitleOverrides;
  }
}

std::mutex& titleOverridesMutex() {
  static std::mutex mutex;
  return mutex;
}

bool writeTitleOverride(const std::string& docID, const std::string& title) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
  if (trimmed.empty()) return false;
  std::lock_guard lock(titleOverridesMutex());
  TitleMap titles;
  try {
    titles = ManualTitles::load().value_or(TitleMap{});
  } catch (...) {
    log::line("titleOverrides", docID + " NOT renamed — the file could not be read, so it was left alone: " +
                                    errorText(std::current_exception()));
    return false;
  }
  titles[docID] = trimmed;
  try {
    store(titles);
  } catch (...) {
    log::line("titleOverrides", docID + " not saved: " + errorText(std::current_exception()));
    return false;
  }
  return true;
}

bool removeTitleOverride(const std::string& docID) {
  std::lock_guard lock(titleOverridesMutex());
  std::optional<TitleMap> titles;
  try {
    titles = ManualTitles::load();
  } catch (...) {
    return false;
  }
  if (!titles || !titles->erase(docID)) return true;
  try {
    store(*titles);
  } catch (...) {
    log::line("titleOverrides", docID + " not removed: " + errorText(std::current_exception()));
    return false;
  }
  return true;
}

TitleMap titleOverridesOrEmpty() {
  try {
    return ManualTitles::load().value_or(TitleMap{});
  } catch (...) {
    log::line("titleOverrides", "unreadable — renames will not show: " + errorText(std::current_exception()));
    return {};
  }
}

std::optional<std::string> manualTitleOverride(const std::string& docID) {
  try {
    auto titles = ManualTitles::load();
    if (!titles) return std::nullopt;
    auto found = titles->find(docID);
    if (found == titles->end()) return std::nullopt;
    std::string trimmed = text::trimmingWhitespaceAndNewlines(found->second);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  } catch (...) {
    return std::nullopt;
  }
}

namespace ManualTitles {

std::optional<TitleMap> load() { return app::readStringDictionarySidecar(kTitleOverridesLabel, titleOverridesURL()); }

bool isManual(const std::string& docID) {
  std::optional<TitleMap> titles;
  try {
    titles = load();
  } catch (...) {
    log::line("ManualTitles", "unreadable — treating " + docID +
                                  " as manually named so auto-titling cannot overwrite it: " +
                                  errorText(std::current_exception()));
    return true;
  }
  if (!titles) return false;
  auto found = titles->find(docID);
  return found != titles->end() && !text::isBlank(found->second);
}

bool commitCanonicalTitle(const std::string& title, const std::string& docID) {
  auto index = AppStores::index();
  const DocumentID id(docID);
  auto row = index->document(id);
  if (!row) return false;
  if (row->title == title) return true;
  try {
    // Only the title changes: a row deleted meanwhile stays deleted and no
    // other field goes back to what it was when read.
    if (!index->updateTitle(id, title)) return false;
  } catch (...) {
    log::line("ManualTitles", "canonical title NOT committed for " + docID + ": " + errorText(std::current_exception()));
    std::function<void(const std::string&, const std::string&)> callback;
    {
      std::lock_guard lock(callbackMutex());
      callback = commitFailureCallback();
    }
    if (callback) callback(docID, title);
    return false;
  }
  indexDocument(id);
  return true;
}

void setOnCommitFailure(std::function<void(const std::string&, const std::string&)> callback) {
  std::lock_guard lock(callbackMutex());
  commitFailureCallback() = std::move(callback);
}

std::pair<int, int> reconcileInterruptedRenames() {
  std::optional<TitleMap> titles;
  try {
    titles = load();
  } catch (...) {
    return {0, 0};
  }
  if (!titles) return {0, 0};
  int reconciled = 0;
  int failed = 0;
  for (const auto& [docID, title] : *titles) {
    if (docID.starts_with("demo:")) continue;
    auto row = AppStores::index()->document(DocumentID(docID));
    if (!row || row->title == title) continue;
    if (commitCanonicalTitle(title, docID)) {
      log::line("ManualTitles", "reconciled interrupted rename for " + docID);
      ++reconciled;
    } else {
      ++failed;
    }
  }
  return {reconciled, failed};
}

}  // namespace ManualTitles

RenameQueue& RenameQueue::shared() {
  static RenameQueue queue;
  return queue;
}

std::shared_future<void> RenameQueue::enqueue(const std::string& key, std::function<void()> operation) {
  std::lock_guard lock(mutex_);
  std::shared_future<void> previous;
  if (auto found = chains_.find(key); found != chains_.end()) previous = found->second;
  auto task = std::async(std::launch::async, [previous, operation = std::move(operation)] {
                if (previous.valid()) previous.wait();
                operation();
              }).share();
  chains_[key] = task;
  return task;
}

void RenameQueue::wait(const std::string& key) {
  std::shared_future<void> last;
  {
    std::lock_guard lock(mutex_);
    if (auto found = chains_.find(key); found != chains_.end()) last = found->second;
  }
  if (last.valid()) last.wait();
}

void renameDocument(DocumentModel& model, const std::string& rowID, const std::string& title) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(title);
  if (trimmed.empty()) return;
  auto row = model.renameRow(rowID, trimmed);
  if (!row || !row->docID) return;
  const std::string docID = *row->docID;
  TitleMap titles;
  try {
    std::lock_guard lock(titleOverridesMutex());
    if (model.titleOverridesUnreadable()) throw SidecarError::wouldOverwriteUnreadable(kTitleOverridesLabel);
    // The file, not the model's copy: titles stored since the copy was read stay.
    try {
      titles = ManualTitles::load().value_or(TitleMap{});
    } catch (const SidecarError&) {
      throw SidecarError::wouldOverwriteUnreadable(kTitleOverridesLabel);
    }
    titles[docID] = trimmed;
    store(titles);
  } catch (...) {
    std::string message = errorText(std::current_exception());
    if (message.empty()) message = "That new name couldn’t be saved.";
    model.reportActionProblem(message, trimmed, std::nullopt);
    return;
  }
  model.setTitleOverrides(titles);
  model.reviewSourceChanged();
  RenameQueue::shared().enqueue(docID, [trimmed, docID] { ManualTitles::commitCanonicalTitle(trimmed, docID); });
}

void awaitRenameCommit(const std::string& docID) { RenameQueue::shared().wait(docID); }

std::string canonicalTitleFailureText(const std::string& title) {
  return "\"" + title +
         "\" was saved, but the search index could not be updated yet — searching for the new name may not find it "
         "until Tessary is restarted.";
}

std::string indexFailureText(const std::optional<std::string>& rowName) {
  return rowName.value_or("a record") +
         " was saved, but its search index could not be updated — it may not appear in search or memory until it "
         "is reprocessed.";
}

}  // namespace tessary::docops
