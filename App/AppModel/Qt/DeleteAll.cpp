// Deleting all data: claim the library, fence late writers, wipe the index
// (checkpointing its log so deleted text is really gone), erase the side
// files in a fixed order and reset what the window holds.
#include <fstream>

#include "App/AppModel/Model/ExportCancel.h"
#include "App/AppModel/Model/LibraryErasure.h"
#include "App/AppModel/Qt/AppModel.h"
#include "App/AppModel/Qt/PoolTask.h"
#include "App/DocumentOperations/VaultClaim.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/AudioOwner.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::app {
namespace fs = std::filesystem;

namespace {

// The index wipe: "" when done, "compaction" when the rows are gone but the
// file may still hold deleted text, else the error's description.
struct IndexWipe {
  enum class Kind { done, compactionFailed, failed } kind = Kind::done;
  std::string error;
};

IndexWipe wipeIndex(IndexDatabase& index) {
  const fs::path file = index.path();
  // In WAL mode the deleted text stays in the log (or the main file) until
  // a checkpoint: a checkpoint that cannot finish counts as failed compaction.
  bool compacted = true;
  try {
    index.clearAll();
    if (!checkpointIndexLog(file)) {
      log::line("[deleteAllData] index erased but not compacted: the write-ahead log could not be checkpointed");
      compacted = false;
    }
  } catch (const IndexDatabase::ClearAllError& error) {
    log::line(std::string("[deleteAllData] index erased but not compacted: ") + error.what());
    compacted = false;
  } catch (const std::exception& error) {
    log::line(std::string("[deleteAllData] index wipe FAILED: ") + error.what());
    return {IndexWipe::Kind::failed, error.what()};
  }
  if (compacted) return {};
  try {
    index.compact();
    if (checkpointIndexLog(file)) return {};
    return {IndexWipe::Kind::compactionFailed, "the write-ahead log could not be checkpointed"};
  } catch (const std::exception& again) {
    return {IndexWipe::Kind::compactionFailed, again.what()};
  }
}

}  // namespace

void AppModel::setDataOperation(std::optional<DataOperation> operation) {
  if (assignIfChanged(dataOperation_, operation)) Q_EMIT dataOperationChanged();
}

void AppModel::setReviewNeedsAttention(bool value) {
  requireMainThread();
  if (assignIfChanged(reviewNeedsAttention_, value)) Q_EMIT reviewNeedsAttentionChanged();
}

QCoro::Task<std::optional<std::string>> AppModel::deleteAllData() {
  requireMainThread();
  QPointer<AppModel> self(this);
  const auto claim = docops::claimVault(lifecycle::AudioOwner::Holder::deletingAllData);
  if (!claim.granted()) co_return claim.refusal;
  setDataOperation(DataOperation::deleting);
  std::optional<std::string> result;
  try {
    auto erase = eraseLibrary();
    result = co_await std::move(erase);
  } catch (const std::exception& error) {
    result = std::string("Deleting all your data stopped: ") + error.what();
  }
  // The token goes back on every path, also when the model is gone.
  lifecycle::AudioOwner::shared().release(*claim.token);
  if (self) setDataOperation(std::nullopt);
  co_return result;
}

QCoro::Task<std::optional<std::string>> AppModel::exportAllData(std::function<QCoro::Task<>(ExportSetup)> run) {
  requireMainThread();
  QPointer<AppModel> self(this);
  if (templatesUnreadable_ || templatesEraseFailed_)
    co_return "Tessary can’t read part of your setup, so an export could be incomplete. Resolve the warning in "
              "Settings first.";
  const auto claim = docops::claimVault(lifecycle::AudioOwner::Holder::exporting);
  if (!claim.granted()) co_return claim.refusal;
  setDataOperation(DataOperation::exporting);
  lowerExportCancelRequest();
  const std::string version = TESSARY_APP_VERSION;
  ExportSetup setup{env_.index, env_.supportDirectory, env_.vaultRoot, env_.supportDirectory / "audio",
                    version.empty() ? "unknown" : version};
  try {
    auto exporting = run(std::move(setup));
    co_await std::move(exporting);
  } catch (const std::exception& error) {
    log::line(std::string("[exportAllData] the export stopped: ") + error.what());
  }
  // The library is given back whatever the exporter reported.
  lifecycle::AudioOwner::shared().release(*claim.token);
  if (self) setDataOperation(std::nullopt);
  lowerExportCancelRequest();
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> AppModel::eraseLibrary() {
  requireMainThread();
  QPointer<AppModel> self(this);
  std::vector<std::string> failures;
  docops::VaultWriters::shared().beginErasure();
  summaryRequests_.clear();
  setPendingChatHandoff(std::nullopt);

  const fs::path support = env_.supportDirectory;
  const ErasureGuard guard = erasureGuard(support, env_.vaultRoot);
  const files::FaultHook hook = erasureFaultHook;

  // A crash from here on leaves files behind that nobody reports: the marker
  // tells the next start.
  const fs::path marker = support / kEraseMarker;
  try {
    files::createDirectories(support);
    files::writeFileAtomically(marker, "");
  } catch (const std::exception& error) {
    log::line(std::string("[deleteAllData] the unfinished-erase marker could not be written: ") + error.what());
  }
  auto removeMarker = [marker] {
    std::error_code ignored;
    fs::remove(marker, ignored);
  };

  const auto index = env_.index;
  auto wipeTask = onPool([index] { return wipeIndex(*index); });
  const IndexWipe wipe = co_await std::move(wipeTask);
  if (wipe.kind == IndexWipe::Kind::failed) {
    removeMarker();
    co_return "Nothing was deleted (" + wipe.error + "). Your data is unchanged — please try again.";
  }
  if (wipe.kind == IndexWipe::Kind::compactionFailed)
    failures.push_back(
        "database cleanup incomplete — deleted text may still be recoverable from the database file until this "
        "succeeds");

  // The indexing queue and the deletion-cleanup journal; failures ignored.
  try {
    files::writeFileAtomically(support / "pending_index.json", "[]");
  } catch (...) {
  }
  {
    std::error_code ignored;
    fs::remove(support / "pending_deletion_cleanup.json", ignored);
  }

  struct Item {
    fs::path path;
    const char* label;
  };
  const std::vector<Item> files1 = {
      {env_.vaultRoot / "notes", "notes"},
      {support / "audio", "audio"},
      {support / "vocabulary.json", "vocabulary"},
      {support / "templates.json", "templates"},
      {support / "person_notes.json", "person notes"},
      {support / "person_summaries.json", "person summaries"},
      {support / "person_bio.json", "person profiles"},
      {support / "person_ops_journal.json", "pending people changes"},
      {support / "person_summary_meta.json", "summary history"},
      {support / "voiceprints.json", "voiceprints"},
      {support / "meeting_sessions", "audio from interrupted or cancelled meetings"},
      {capture::MeetingJobStore::root(support), "meeting progress records"},
      {support / "dictation-debug.log", "dictation diagnostics log"},
  };
  bool templatesGone = true;
  {
    auto task = onPool([files1, guard, hook]() {
      std::vector<std::string> failed;
      bool templates = true;
      for (const auto& item : files1) {
        const bool gone = eraseLibraryItem(item.path, item.label, guard, failed, hook);
        if (std::string_view(item.label) == "templates") templates = gone;
      }
      return std::pair(failed, templates);
    });
    auto [failed, templates] = co_await std::move(task);
    failures.insert(failures.end(), failed.begin(), failed.end());
    templatesGone = templates;
  }
  if (!self) co_return std::nullopt;

  if (env_.seams.clearAllMeetingContexts) {
    try {
      env_.seams.clearAllMeetingContexts();
    } catch (const std::exception& error) {
      failures.push_back("meeting prep notes");
      log::line(std::string("[deleteAllData] meeting contexts: ") + error.what());
    }
  }

  auto erase = [&](const fs::path& path, const char* label) {
    return eraseLibraryItem(path, label, guard, failures, hook);
  };
  if (erase(support / "event_notes.json", "calendar notes")) eventNotes_.clear();
  erase(support / "calendar_settings.json", "calendar settings");
  if (erase(support / "calendar_events.json", "calendar events")) userEventStore_.clear();
  if (erase(support / "title_overrides.json", "renamed titles")) titleOverrides_.clear();
  if (erase(support / "speaker_counts.json", "speaker counts")) speakerCounts_.clear();
  const bool acceptedGone = erase(support / "accepted_actions.json", "accepted action items") &&
                            erase(support / kAcceptedActionsCreatedFile, "accepted action items");
  if (acceptedGone) acceptance_->load();
  erase(support / "review_digest.json", "daily brief");
  erase(support / "review_seen.txt", "review state");
  Q_EMIT calendarSideStoresChanged();

  docops::VaultWriters::shared().runErasedHandlers();
  if (!self) co_return std::nullopt;
  if (!shell::isSupportDirectoryOverridden() && env_.seams.removeReviewDigestPreferences)
    env_.seams.removeReviewDigestPreferences();
  setReviewNeedsAttention(false);
  loadPersonStores();
  rowIDForDoc_.clear();
  dictRowID_.clear();
  meetingRowID_.clear();

  co_await loadTranscripts();
  if (!self) co_return std::nullopt;
  co_await loadCommitments();
  if (!self) co_return std::nullopt;
  if (env_.seams.loadPeople) co_await env_.seams.loadPeople();
  if (!self) co_return std::nullopt;
  co_await loadDictations();
  if (!self) co_return std::nullopt;
  co_await loadMeetings();
  if (!self) co_return std::nullopt;
  co_await loadReview();
  if (!self) co_return std::nullopt;

  baseEvents_.clear();
  userEventsUnreadable_ = eventNotesUnreadable_ = false;
  setProblem(Problem::calendar, std::nullopt);
  setProblem(Problem::calendarStore, std::nullopt);

  vocab_.clear();
  vocabUnreadable_ = false;
  setProblem(Problem::vocab, std::nullopt);
  Q_EMIT vocabChanged();

  if (templatesGone) {
    templates_ = env_.seams.builtinTemplates ? env_.seams.builtinTemplates() : std::vector<Vault::SummaryTemplate>{};
    templatesUnreadable_ = false;
    templatesEraseFailed_ = false;
    setProblem(Problem::templates, std::nullopt);
  } else {
    if (env_.seams.loadTemplates) templates_ = env_.seams.loadTemplates().value;
    templatesEraseFailed_ = true;
    setProblem(Problem::templates,
               "Your templates couldn’t be erased, so they are still on this computer. Changing them is paused "
               "until “Delete all my data” succeeds.");
  }
  Q_EMIT templatesChanged();

  if (env_.seams.cancelAllReminders) {
    co_await env_.seams.cancelAllReminders();
    if (!self) co_return std::nullopt;
    setProblem(Problem::reminder, std::nullopt);
  }
  rebuildEvents();
  if (onReviewSourceChanged) onReviewSourceChanged();

  removeMarker();
  if (failures.empty()) co_return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < failures.size(); ++i) joined += (i ? ", " : "") + failures[i];
  co_return "Everything else was deleted, but these are still on this computer: " + joined +
      ". Choose “Delete all my data” again to finish — if they remain, quit Tessary, reopen it, and try once more.";
}

}  // namespace tessary::app
