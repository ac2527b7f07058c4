// How the document operations reach the application model's state: its
// lists, problem lines, busy ids and side-store copies. Every call runs on the
// model's thread (the model's implementation hops there and waits); the
// operations themselves run off it and never touch the model any other way.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::docops {

class DocumentModel {
 public:
  virtual ~DocumentModel() = default;

  // MARK: Problem lines

  virtual void setIndexingProblem(const std::optional<std::string>& text) = 0;
  // A new action problem (new id) with `message`; `indexingProblem` gets the same message.
  virtual void reportActionProblem(const std::string& message, const std::optional<std::string>& draft,
                                   const std::optional<std::string>& owner) = 0;
  virtual void setDictationProblem(const std::optional<std::string>& text) = 0;

  // MARK: Rows and titles

  struct RenamedRow {
    std::optional<std::string> docID;  // none for a row without a stored recording
  };
  // Finds the row by id in dictations, then meetings, then transcripts, shows
  // it under `title` and publishes that list; none when no list holds it.
  virtual std::optional<RenamedRow> renameRow(const std::string& rowID, const std::string& title) = 0;
  virtual bool titleOverridesUnreadable() = 0;
  // Replaces the model's copy of the manual titles (the flag cleared).
  virtual void setTitleOverrides(const std::map<std::string, std::string>& titles) = 0;
  // Tells the daily review that its sources changed.
  virtual void reviewSourceChanged() = 0;

  // MARK: Deletion

  // The name of the recording's row: the transcripts row's name, else the
  // meetings row's title, else (when asked) the dictations row's title.
  virtual std::optional<std::string> recordingName(const std::string& docID, bool includeDictations) = 0;
  // Drops a deleted recording from the model's manual titles and speaker pins.
  virtual void forgetDeletedRecording(const std::string& docID) = 0;
  // Reloads transcripts, dictations, meetings, review, commitments and people, in that order.
  virtual void reloadAfterDeletion() = 0;

  // MARK: Re-transcription

  virtual void setReTranscribingDocID(const std::optional<std::string>& docID) = 0;
  // The user's vocabulary; the unavailable snapshot while its file cannot be read.
  virtual VocabularySnapshot vocabularySnapshot() = 0;
  // Whether the model's copy of the manual titles names the recording.
  virtual bool hasManualTitle(const std::string& docID) = 0;
  // Reloads the transcripts list, then the meetings list.
  virtual void reloadTranscriptsAndMeetings() = 0;

  // MARK: Generated outputs

  // Shows that the models must be downloaded first for `action` ("summary").
  virtual void setModelsNeeded(const std::string& action) = 0;
  virtual void setCreatingType(const std::optional<std::string>& type) = 0;
  virtual void setSummarizingDocID(const std::optional<std::string>& docID) = 0;
  // The first transcripts row and the first meetings row of the recording show `summary`.
  virtual void showSummary(const std::string& docID, const std::string& summary) = 0;
  virtual void reloadTranscripts() = 0;

  // MARK: Speakers and action items

  virtual void setDiarizingDocID(const std::optional<std::string>& docID) = 0;
  virtual void setExtractingDocID(const std::optional<std::string>& docID) = 0;
  // A new action problem (new id) with `message`, no draft, no owner; `indexingProblem` untouched.
  virtual void setActionProblem(const std::string& message) = 0;
  // The current action problem's message, if any.
  virtual std::optional<std::string> actionProblemMessage() = 0;
  // The ids of the commitment nodes whose citations lie in the recording.
  virtual std::set<std::string> citedCommitmentIDs(const std::string& docID) = 0;
  // Reloads transcripts, meetings and commitments, in that order.
  virtual void reloadTranscriptsMeetingsAndCommitments() = 0;

  // MARK: Action items of a meeting or transcript row

  enum class ActionCanvas { meeting, transcript };
  struct ActionRow {
    std::optional<std::string> docID;
    std::vector<Vault::ActionItem> actions;
  };
  // The row with that id in the canvas's list, or none.
  virtual std::optional<ActionRow> actionRow(ActionCanvas canvas, const std::string& rowID) = 0;
  // Replaces the row's items in the published list (one change).
  virtual void setActionRowItems(ActionCanvas canvas, const std::string& rowID,
                                 const std::vector<Vault::ActionItem>& items) = 0;
  // Reloads the canvas's list, then the commitments, then tells the review.
  virtual void reloadAfterActionChange(ActionCanvas canvas) = 0;
  // The user's own name, the owner of an action item typed without one.
  virtual std::string userName() = 0;

  // MARK: Dictation rows

  struct DictationRow {
    std::string raw;
    std::string processed;
    std::string mode;
    std::optional<std::string> docID;
    std::optional<std::string> templateID;
  };
  // The first row of `dictations` with that id, or none.
  virtual std::optional<DictationRow> dictationRow(const std::string& rowID) = 0;
  // Shows `processed` and `mode` on the row (and the template id when given); a missing row is left alone.
  virtual void updateDictationRow(const std::string& rowID, const std::string& processed, const std::string& mode,
                                  const std::optional<std::string>& templateID = std::nullopt) = 0;
  virtual std::optional<std::string> reprocessingDictID() = 0;
  virtual void setReprocessingDictID(const std::optional<std::string>& rowID) = 0;

  // MARK: Deleting rows

  enum class RowList { dictations, meetings, transcripts };
  // The document ids of the list's rows named in `rowIDs` (list order), after
  // removing the sample rows among them from the list in one change.
  virtual std::vector<std::string> takeRowsForDeletion(RowList list, const std::vector<std::string>& rowIDs) = 0;

  // MARK: Summaries of meeting and transcript rows

  struct SummaryRow {
    std::optional<std::string> docID;
    std::vector<Vault::Line> lines;
    std::string summary;
  };
  // The first row of the meetings or transcripts list with that id, or none.
  virtual std::optional<SummaryRow> summaryRow(RowList list, const std::string& rowID) = 0;
  // Shows `summary` on that row, when it is still there.
  virtual void setRowSummary(RowList list, const std::string& rowID, const std::string& summary) = 0;
};

}  // namespace tessary::docops
