// What the application model is built from: the folders, the user's stored
// name, the launch arguments, the index, and the seams of areas that live
// elsewhere (people, calendar, reminders, templates, vocabulary, deletion
// retry, row helpers). Every seam may be left empty; the model then skips it.
#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/AppModel/Model/Vault.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Output.h"
#include "Core/Domain/Segment.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::app {

// A store's content as its owner read it.
template <class T>
struct StoreLoad {
  T value{};
  bool unreadable = false;
  std::optional<std::string> problem;
};

struct DictationProcessing {
  std::string processed;
  std::string mode;
  std::optional<std::string> templateID;
};

struct LatestSummary {
  std::string text;
  bool isClinical = false;
};

// The row helpers of the document operations; `standard()` binds them.
struct LibraryRowHelpers {
  std::function<std::vector<Vault::Line>(const std::vector<Segment>&)> transcriptLines;
  std::function<std::optional<Vault::ActionItem>(const Node&, const std::vector<Provenance>&,
                                                 const std::set<std::string>& segmentIDs,
                                                 const std::vector<Segment>&, const std::set<std::string>& accepted)>
      transcriptActionItem;
  std::function<std::optional<Vault::ActionItem>(const Node&, const std::vector<Provenance>&,
                                                 const std::set<std::string>& segmentIDs,
                                                 const std::set<std::string>& accepted)>
      meetingActionItem;
  // The newest summary's text (its file read only inside the vault).
  std::function<LatestSummary(const std::vector<Output>&)> latestSummary;
  std::function<DictationProcessing(const std::vector<Output>&)> dictationProcessing;
  std::function<std::pair<std::string, std::string>(const Document&)> dictationSource;  // app, icon
  std::function<std::string(const std::string& title, const std::string& raw)> dictationTitle;
  std::function<std::string(double seconds)> formatMinutesSeconds;

  static LibraryRowHelpers standard();
};

struct AppModelSeams {
  // Installs the manual-title and indexing failure hooks; each calls `report`
  // with the sentence to show.
  std::function<void(std::function<void(const std::string&)> report)> installIndexingFailureHooks;
  std::function<StoreLoad<std::vector<Vault::VocabEntry>>()> loadVocabulary;
  std::function<StoreLoad<std::vector<Vault::SummaryTemplate>>()> loadTemplates;
  // Reads the calendar settings; true when they were unreadable.
  std::function<bool()> loadCalendarSettings;
  std::function<void()> readCalendarAuthorization;
  std::function<std::map<std::string, std::int64_t>()> loadSpeakerCounts;
  std::function<void()> removeSeededExampleRecord;
  // The stored app-created events as rows; records that make no row are left out.
  std::function<std::vector<Vault::Event>(const std::vector<std::map<std::string, std::string>>&)> appCreatedEvents;
  // Start-up load steps of other areas.
  std::function<QCoro::Task<>()> resumePendingPersonOps;
  std::function<QCoro::Task<>()> bootstrapMeetingReminders;
  // Merges commitment nodes that are the same commitment; true when it merged any.
  std::function<QCoro::Task<bool>(std::vector<Node> commitments)> mergeDuplicateCommitments;
  std::function<CommitmentStatus(const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt)>
      commitmentStatusLabel;
  std::function<QCoro::Task<>()> loadPeople;
  // Phrases of what earlier deletions left behind.
  std::function<QCoro::Task<std::vector<std::string>>()> retryPendingDeletionCleanup;
  // The search itself: publishes into the model only while the model's
  // active search id equals `runID`; `stop` ends its work early.
  std::function<QCoro::Task<>(std::string query, std::string runID, std::stop_token stop)> runSearch;
  // Deleting all data.
  std::function<void()> clearAllMeetingContexts;  // throws when the folder stays
  std::function<void()> removeReviewDigestPreferences;
  std::function<std::vector<Vault::SummaryTemplate>()> builtinTemplates;
  std::function<QCoro::Task<>()> cancelAllReminders;  // empty while reminders are unavailable
};

struct AppModelEnvironment {
  std::filesystem::path supportDirectory;
  std::filesystem::path vaultRoot;  // the Markdown vault's storage root
  std::shared_ptr<IndexDatabase> index;
  // The "me.name" preference when the key holds text.
  std::optional<std::string> storedUserName;
  // The system's full name of the user (passwd GECOS).
  std::string systemFullName;
  std::vector<std::string> arguments;
  LibraryRowHelpers rows = LibraryRowHelpers::standard();
  AppModelSeams seams;
};

// The full name in the password database's GECOS field (up to the first comma).
std::string systemFullName();

}  // namespace tessary::app
