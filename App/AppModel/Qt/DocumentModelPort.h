// The application model as the document operations reach it. The operations
// run off the GUI thread; every call here hops onto the model's thread and
// waits, so the model is only ever touched there. Once the model is gone
// each call does nothing and answers the empty value.
#pragma once

#include <QPointer>

#include "App/AppModel/Qt/AppModel.h"
#include "App/DocumentOperations/ModelPort.h"

namespace tessary::app {

class AppModelDocuments final : public docops::DocumentModel {
 public:
  explicit AppModelDocuments(AppModel& model);

  void setIndexingProblem(const std::optional<std::string>& text) override;
  void reportActionProblem(const std::string& message, const std::optional<std::string>& draft,
                           const std::optional<std::string>& owner) override;
  void setDictationProblem(const std::optional<std::string>& text) override;
  std::optional<RenamedRow> renameRow(const std::string& rowID, const std::string& title) override;
  bool titleOverridesUnreadable() override;
  void setTitleOverrides(const std::map<std::string, std::string>& titles) override;
  void reviewSourceChanged() override;
  std::optional<std::string> recordingName(const std::string& docID, bool includeDictations) override;
  void forgetDeletedRecording(const std::string& docID) override;
  void reloadAfterDeletion() override;
  void setReTranscribingDocID(const std::optional<std::string>& docID) override;
  VocabularySnapshot vocabularySnapshot() override;
  bool hasManualTitle(const std::string& docID) override;
  void reloadTranscriptsAndMeetings() override;
  void setModelsNeeded(const std::string& action) override;
  void setCreatingType(const std::optional<std::string>& type) override;
  void setSummarizingDocID(const std::optional<std::string>& docID) override;
  void showSummary(const std::string& docID, const std::string& summary) override;
  void reloadTranscripts() override;
  void setDiarizingDocID(const std::optional<std::string>& docID) override;
  void setExtractingDocID(const std::optional<std::string>& docID) override;
  void setActionProblem(const std::string& message) override;
  std::optional<std::string> actionProblemMessage() override;
  std::set<std::string> citedCommitmentIDs(const std::string& docID) override;
  void reloadTranscriptsMeetingsAndCommitments() override;
  std::optional<ActionRow> actionRow(ActionCanvas canvas, const std::string& rowID) override;
  void setActionRowItems(ActionCanvas canvas, const std::string& rowID,
                         const std::vector<Vault::ActionItem>& items) override;
  void reloadAfterActionChange(ActionCanvas canvas) override;
  std::string userName() override;
  std::optional<DictationRow> dictationRow(const std::string& rowID) override;
  void updateDictationRow(const std::string& rowID, const std::string& processed, const std::string& mode,
                          const std::optional<std::string>& templateID) override;
  std::optional<std::string> reprocessingDictID() override;
  void setReprocessingDictID(const std::optional<std::string>& rowID) override;
  std::vector<std::string> takeRowsForDeletion(RowList list, const std::vector<std::string>& rowIDs) override;
  std::optional<SummaryRow> summaryRow(RowList list, const std::string& rowID) override;
  void setRowSummary(RowList list, const std::string& rowID, const std::string& summary) override;

 private:
  // Runs `work` with the model on its thread and returns its answer.
  template <class Work>
  auto onModel(Work work) -> decltype(work(std::declval<AppModel&>()));

  QPointer<AppModel> model_;
};

}  // namespace tessary::app
