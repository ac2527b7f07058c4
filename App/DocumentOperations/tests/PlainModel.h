// The model's state as the operations see it, kept in plain fields.
#pragma once

#include <map>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/DocumentOperations/ModelPort.h"

namespace tessary::docops::testing {

class PlainModel : public DocumentModel {
 public:
  std::map<std::string, std::optional<std::string>> rows;  // row id -> docID
  std::map<std::string, std::string> shown;                // row id -> name
  std::map<std::string, std::string> names;                // docID -> transcript or meeting name
  std::map<std::string, std::string> dictationNames;       // docID -> dictation title
  std::map<std::string, std::string> titles;
  bool unreadable = false;
  std::optional<std::string> indexingProblem;
  std::optional<std::string> dictationProblem;
  std::vector<std::string> problems;
  std::vector<std::optional<std::string>> drafts;
  std::vector<std::string> forgotten;
  int reviewChanges = 0;
  int reloads = 0;
  int listReloads = 0;
  std::optional<std::string> reTranscribing;
  std::vector<std::optional<std::string>> reTranscribingHistory;
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  std::optional<std::string> modelsNeeded;
  std::vector<std::optional<std::string>> creatingTypes;
  std::vector<std::optional<std::string>> summarizing;
  std::map<std::string, std::string> summaries;
  int transcriptReloads = 0;
  std::vector<std::optional<std::string>> diarizing;
  std::vector<std::optional<std::string>> extracting;
  std::vector<std::string> actionProblems;
  std::vector<std::set<std::string>> cited;  // answered in turn, the last one repeated
  std::size_t citedReads = 0;
  int fullReloads = 0;
  std::map<std::string, ActionRow> actionRows;  // one canvas is enough here
  std::vector<ActionCanvas> actionReloads;
  std::vector<std::optional<std::string>> problemOwners;
  std::map<std::string, DictationRow> dictationRows;
  std::vector<std::string> shownModes;  // every mode a dictation row showed, in order
  std::optional<std::string> reprocessing;
  std::vector<std::string> rowsTaken;
  std::map<std::string, SummaryRow> summaryRows;

  void setIndexingProblem(const std::optional<std::string>& text) override { indexingProblem = text; }
  void reportActionProblem(const std::string& message, const std::optional<std::string>& draft,
                           const std::optional<std::string>& owner) override {
    problems.push_back(message);
    drafts.push_back(draft);
    problemOwners.push_back(owner);
    indexingProblem = message;
  }
  void setDictationProblem(const std::optional<std::string>& text) override { dictationProblem = text; }
  std::optional<RenamedRow> renameRow(const std::string& rowID, const std::string& title) override {
    auto row = rows.find(rowID);
    if (row == rows.end()) return std::nullopt;
    shown[rowID] = title;
    return RenamedRow{row->second};
  }
  bool titleOverridesUnreadable() override { return unreadable; }
  void setTitleOverrides(const std::map<std::string, std::string>& map) override {
    titles = map;
    unreadable = false;
  }
  void reviewSourceChanged() override { ++reviewChanges; }
  std::optional<std::string> recordingName(const std::string& docID, bool includeDictations) override {
    if (auto found = names.find(docID); found != names.end()) return found->second;
    if (includeDictations) {
      if (auto found = dictationNames.find(docID); found != dictationNames.end()) return found->second;
    }
    return std::nullopt;
  }
  void forgetDeletedRecording(const std::string& docID) override { forgotten.push_back(docID); }
  void reloadAfterDeletion() override { ++reloads; }
  void setReTranscribingDocID(const std::optional<std::string>& docID) override {
    reTranscribing = docID;
    reTranscribingHistory.push_back(docID);
  }
  VocabularySnapshot vocabularySnapshot() override { return vocabulary; }
  bool hasManualTitle(const std::string& docID) override { return titles.contains(docID); }
  void reloadTranscriptsAndMeetings() override { ++listReloads; }
  void setModelsNeeded(const std::string& action) override { modelsNeeded = action; }
  void setCreatingType(const std::optional<std::string>& type) override { creatingTypes.push_back(type); }
  void setSummarizingDocID(const std::optional<std::string>& docID) override { summarizing.push_back(docID); }
  void showSummary(const std::string& docID, const std::string& summary) override { summaries[docID] = summary; }
  void reloadTranscripts() override { ++transcriptReloads; }
  void setDiarizingDocID(const std::optional<std::string>& docID) override { diarizing.push_back(docID); }
  void setExtractingDocID(const std::optional<std::string>& docID) override { extracting.push_back(docID); }
  void setActionProblem(const std::string& message) override { actionProblems.push_back(message); }
  std::optional<std::string> actionProblemMessage() override {
    if (actionProblems.empty()) return std::nullopt;
    return actionProblems.back();
  }
  std::set<std::string> citedCommitmentIDs(const std::string&) override {
    if (cited.empty()) return {};
    return cited[std::min(citedReads++, cited.size() - 1)];
  }
  void reloadTranscriptsMeetingsAndCommitments() override { ++fullReloads; }
  std::optional<ActionRow> actionRow(ActionCanvas, const std::string& rowID) override {
    auto found = actionRows.find(rowID);
    if (found == actionRows.end()) return std::nullopt;
    return found->second;
  }
  void setActionRowItems(ActionCanvas, const std::string& rowID, const std::vector<Vault::ActionItem>& items) override {
    actionRows[rowID].actions = items;
  }
  void reloadAfterActionChange(ActionCanvas canvas) override { actionReloads.push_back(canvas); }
  std::string userName() override { return "Me"; }
  std::optional<DictationRow> dictationRow(const std::string& rowID) override {
    auto found = dictationRows.find(rowID);
    if (found == dictationRows.end()) return std::nullopt;
    return found->second;
  }
  void updateDictationRow(const std::string& rowID, const std::string& processed, const std::string& mode,
                          const std::optional<std::string>& templateID) override {
    auto found = dictationRows.find(rowID);
    if (found == dictationRows.end()) return;
    found->second.processed = processed;
    found->second.mode = mode;
    if (templateID) found->second.templateID = templateID;
    shownModes.push_back(mode);
  }
  std::optional<std::string> reprocessingDictID() override { return reprocessing; }
  void setReprocessingDictID(const std::optional<std::string>& rowID) override { reprocessing = rowID; }
  std::optional<SummaryRow> summaryRow(RowList, const std::string& rowID) override {
    auto found = summaryRows.find(rowID);
    if (found == summaryRows.end()) return std::nullopt;
    return found->second;
  }
  void setRowSummary(RowList, const std::string& rowID, const std::string& summary) override {
    if (auto found = summaryRows.find(rowID); found != summaryRows.end()) found->second.summary = summary;
  }
  std::vector<std::string> takeRowsForDeletion(RowList, const std::vector<std::string>& rowIDs) override {
    std::vector<std::string> docIDs;
    for (const auto& id : rowIDs) {
      rowsTaken.push_back(id);
      if (auto row = rows.find(id); row != rows.end() && row->second) docIDs.push_back(*row->second);
    }
    return docIDs;
  }
};

}  // namespace tessary::docops::testing
