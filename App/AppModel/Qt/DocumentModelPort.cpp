#include "App/AppModel/Qt/DocumentModelPort.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <type_traits>

#include "App/AppModel/Model/CitedCommitments.h"

namespace tessary::app {

namespace {

using Load = QCoro::Task<> (AppModel::*)();

// Each load starts when the one before it has finished.
QCoro::Task<> loadInOrder(QPointer<AppModel> model, std::vector<Load> loads, bool tellReview) {
  for (const Load load : loads) {
    if (!model) co_return;
    auto task = ((*model).*load)();
    co_await std::move(task);
  }
  if (model && tellReview && model->onReviewSourceChanged) model->onReviewSourceChanged();
}

template <class Row>
Row* rowWithID(std::vector<Row>& rows, const std::string& rowID) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == rowID; });
  return found == rows.end() ? nullptr : &*found;
}

template <class Row>
const Row* rowWithID(const std::vector<Row>& rows, const std::string& rowID) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == rowID; });
  return found == rows.end() ? nullptr : &*found;
}

template <class Row>
const Row* rowForDocument(const std::vector<Row>& rows, const std::string& docID) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.docID == docID; });
  return found == rows.end() ? nullptr : &*found;
}

// The document ids of the named rows in list order; the sample rows among them leave the list.
template <class Row>
std::vector<std::string> takeRows(std::vector<Row>& rows, const std::vector<std::string>& rowIDs) {
  std::vector<std::string> docIDs;
  std::erase_if(rows, [&](const Row& row) {
    if (std::find(rowIDs.begin(), rowIDs.end(), row.id) == rowIDs.end()) return false;
    if (row.origin == Vault::Origin::demo) return true;
    if (row.docID) docIDs.push_back(*row.docID);
    return false;
  });
  return docIDs;
}

}  // namespace

AppModelDocuments::AppModelDocuments(AppModel& model) : model_(&model) {}

template <class Work>
auto AppModelDocuments::onModel(Work work) -> decltype(work(std::declval<AppModel&>())) {
  using Result = decltype(work(std::declval<AppModel&>()));
  QPointer<AppModel> model = model_;
  if (!model) return Result();
  if (QThread::currentThread() == model->thread()) return work(*model);
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        model, [&] { if (model) work(*model); }, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        model, [&] { if (model) result = work(*model); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

void AppModelDocuments::setIndexingProblem(const std::optional<std::string>& text) {
  onModel([&](AppModel& m) { m.setProblem(AppModel::Problem::indexing, text); });
}

void AppModelDocuments::reportActionProblem(const std::string& message, const std::optional<std::string>& draft,
                                            const std::optional<std::string>& owner) {
  onModel([&](AppModel& m) { m.reportActionProblem(message, draft, owner, /*alsoIndexing=*/true); });
}

void AppModelDocuments::setDictationProblem(const std::optional<std::string>& text) {
  onModel([&](AppModel& m) { m.setProblem(AppModel::Problem::dictation, text); });
}

std::optional<docops::DocumentModel::RenamedRow> AppModelDocuments::renameRow(const std::string& rowID,
                                                                              const std::string& title) {
  return onModel([&](AppModel& m) -> std::optional<RenamedRow> {
    if (rowWithID(m.dictations(), rowID)) {
      std::optional<std::string> docID;
      m.editDictations([&](auto& rows) {
        auto* row = rowWithID(rows, rowID);
        row->title = title;
        docID = row->docID;
      });
      return RenamedRow{docID};
    }
    if (rowWithID(m.meetings(), rowID)) {
      std::optional<std::string> docID;
      m.editMeetings([&](auto& rows) {
        auto* row = rowWithID(rows, rowID);
        row->title = title;
        docID = row->docID;
      });
      return RenamedRow{docID};
    }
    if (rowWithID(m.transcripts(), rowID)) {
      std::optional<std::string> docID;
      m.editTranscripts([&](auto& rows) {
        auto* row = rowWithID(rows, rowID);
        row->name = title;
        docID = row->docID;
      });
      return RenamedRow{docID};
    }
    return std::nullopt;
  });
}

bool AppModelDocuments::titleOverridesUnreadable() {
  return onModel([](AppModel& m) { return m.titleOverridesUnreadable(); });
}

void AppModelDocuments::setTitleOverrides(const std::map<std::string, std::string>& titles) {
  onModel([&](AppModel& m) { m.setTitleOverrides(titles); });
}

void AppModelDocuments::reviewSourceChanged() {
  onModel([](AppModel& m) {
    if (m.onReviewSourceChanged) m.onReviewSourceChanged();
  });
}

std::optional<std::string> AppModelDocuments::recordingName(const std::string& docID, bool includeDictations) {
  return onModel([&](AppModel& m) -> std::optional<std::string> {
    if (const auto* row = rowForDocument(m.transcripts(), docID)) return row->name;
    if (const auto* row = rowForDocument(m.meetings(), docID)) return row->title;
    if (includeDictations)
      if (const auto* row = rowForDocument(m.dictations(), docID)) return row->title;
    return std::nullopt;
  });
}

void AppModelDocuments::forgetDeletedRecording(const std::string& docID) {
  onModel([&](AppModel& m) { m.forgetRecording(docID); });
}

void AppModelDocuments::reloadAfterDeletion() {
  onModel([](AppModel& m) {
    loadInOrder(&m,
                {&AppModel::loadTranscripts, &AppModel::loadDictations, &AppModel::loadMeetings,
                 &AppModel::loadReview, &AppModel::loadCommitments, &AppModel::loadPeople},
                false);
  });
}

void AppModelDocuments::setReTranscribingDocID(const std::optional<std::string>& docID) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::reTranscribing, docID); });
}

VocabularySnapshot AppModelDocuments::vocabularySnapshot() {
  return onModel([](AppModel& m) { return std::optional<VocabularySnapshot>(m.vocabularySnapshot()); })
      .value_or(VocabularySnapshot::unavailable());
}

bool AppModelDocuments::hasManualTitle(const std::string& docID) {
  return onModel([&](AppModel& m) { return m.titleOverrides().contains(docID); });
}

void AppModelDocuments::reloadTranscriptsAndMeetings() {
  onModel([](AppModel& m) { loadInOrder(&m, {&AppModel::loadTranscripts, &AppModel::loadMeetings}, false); });
}

void AppModelDocuments::setModelsNeeded(const std::string& action) {
  onModel([&](AppModel& m) {
    if (const auto gated = modelGatedActionFromRawValue(action)) m.setModelsNeeded(*gated);
  });
}

void AppModelDocuments::setCreatingType(const std::optional<std::string>& type) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::creatingType, type); });
}

void AppModelDocuments::setSummarizingDocID(const std::optional<std::string>& docID) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::summarizing, docID); });
}

void AppModelDocuments::showSummary(const std::string& docID, const std::string& summary) {
  onModel([&](AppModel& m) {
    m.editTranscripts([&](auto& rows) {
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.docID == docID; });
      if (found != rows.end()) found->summary = summary;
    });
    m.editMeetings([&](auto& rows) {
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.docID == docID; });
      if (found != rows.end()) found->summary = summary;
    });
  });
}

void AppModelDocuments::reloadTranscripts() {
  onModel([](AppModel& m) { loadInOrder(&m, {&AppModel::loadTranscripts}, false); });
}

void AppModelDocuments::setDiarizingDocID(const std::optional<std::string>& docID) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::diarizing, docID); });
}

void AppModelDocuments::setExtractingDocID(const std::optional<std::string>& docID) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::extracting, docID); });
}

void AppModelDocuments::setActionProblem(const std::string& message) {
  onModel([&](AppModel& m) { m.reportActionProblem(message, std::nullopt, std::nullopt, /*alsoIndexing=*/false); });
}

std::optional<std::string> AppModelDocuments::actionProblemMessage() {
  return onModel([](AppModel& m) -> std::optional<std::string> {
    if (!m.actionProblem()) return std::nullopt;
    return m.actionProblem()->message;
  });
}

std::set<std::string> AppModelDocuments::citedCommitmentIDs(const std::string& docID) {
  // A read of the index only: it runs on the caller's thread.
  const auto index = onModel([](AppModel& m) { return m.index(); });
  return index ? readCitedCommitmentIDs(*index, docID) : std::set<std::string>{};
}

void AppModelDocuments::reloadTranscriptsMeetingsAndCommitments() {
  onModel([](AppModel& m) {
    loadInOrder(&m, {&AppModel::loadTranscripts, &AppModel::loadMeetings, &AppModel::loadCommitments}, false);
  });
}

std::optional<docops::DocumentModel::ActionRow> AppModelDocuments::actionRow(ActionCanvas canvas,
                                                                             const std::string& rowID) {
  return onModel([&](AppModel& m) -> std::optional<ActionRow> {
    if (canvas == ActionCanvas::meeting) {
      if (const auto* row = rowWithID(m.meetings(), rowID)) return ActionRow{row->docID, row->actions};
    } else if (const auto* row = rowWithID(m.transcripts(), rowID)) {
      return ActionRow{row->docID, row->actions};
    }
    return std::nullopt;
  });
}

void AppModelDocuments::setActionRowItems(ActionCanvas canvas, const std::string& rowID,
                                          const std::vector<Vault::ActionItem>& items) {
  onModel([&](AppModel& m) {
    if (canvas == ActionCanvas::meeting) {
      m.editMeetings([&](auto& rows) {
        if (auto* row = rowWithID(rows, rowID)) row->actions = items;
      });
    } else {
      m.editTranscripts([&](auto& rows) {
        if (auto* row = rowWithID(rows, rowID)) row->actions = items;
      });
    }
  });
}

void AppModelDocuments::reloadAfterActionChange(ActionCanvas canvas) {
  onModel([&](AppModel& m) {
    const Load list = canvas == ActionCanvas::meeting ? &AppModel::loadMeetings : &AppModel::loadTranscripts;
    loadInOrder(&m, {list, &AppModel::loadCommitments}, true);
  });
}

std::string AppModelDocuments::userName() {
  return onModel([](AppModel& m) { return m.userName(); });
}

std::optional<docops::DocumentModel::DictationRow> AppModelDocuments::dictationRow(const std::string& rowID) {
  return onModel([&](AppModel& m) -> std::optional<DictationRow> {
    const auto* row = rowWithID(m.dictations(), rowID);
    if (!row) return std::nullopt;
    return DictationRow{row->raw, row->processed, row->mode, row->docID, row->templateID};
  });
}

void AppModelDocuments::updateDictationRow(const std::string& rowID, const std::string& processed,
                                           const std::string& mode, const std::optional<std::string>& templateID) {
  onModel([&](AppModel& m) {
    m.editDictations([&](auto& rows) {
      auto* row = rowWithID(rows, rowID);
      if (!row) return;
      row->processed = processed;
      row->mode = mode;
      if (templateID) row->templateID = templateID;
    });
  });
}

std::optional<std::string> AppModelDocuments::reprocessingDictID() {
  return onModel([](AppModel& m) { return m.work(AppModel::Work::reprocessingDict); });
}

void AppModelDocuments::setReprocessingDictID(const std::optional<std::string>& rowID) {
  onModel([&](AppModel& m) { m.setWork(AppModel::Work::reprocessingDict, rowID); });
}

std::vector<std::string> AppModelDocuments::takeRowsForDeletion(RowList list, const std::vector<std::string>& rowIDs) {
  return onModel([&](AppModel& m) {
    std::vector<std::string> docIDs;
    switch (list) {
      case RowList::dictations: m.editDictations([&](auto& rows) { docIDs = takeRows(rows, rowIDs); }); break;
      case RowList::meetings: m.editMeetings([&](auto& rows) { docIDs = takeRows(rows, rowIDs); }); break;
      case RowList::transcripts: m.editTranscripts([&](auto& rows) { docIDs = takeRows(rows, rowIDs); }); break;
    }
    return docIDs;
  });
}

std::optional<docops::DocumentModel::SummaryRow> AppModelDocuments::summaryRow(RowList list,
                                                                               const std::string& rowID) {
  return onModel([&](AppModel& m) -> std::optional<SummaryRow> {
    if (list == RowList::meetings) {
      if (const auto* row = rowWithID(m.meetings(), rowID)) return SummaryRow{row->docID, row->transcript, row->summary};
    } else if (list == RowList::transcripts) {
      if (const auto* row = rowWithID(m.transcripts(), rowID))
        return SummaryRow{row->docID, row->transcript, row->summary};
    }
    return std::nullopt;
  });
}

void AppModelDocuments::setRowSummary(RowList list, const std::string& rowID, const std::string& summary) {
  onModel([&](AppModel& m) {
    if (list == RowList::meetings) {
      m.editMeetings([&](auto& rows) {
        if (auto* row = rowWithID(rows, rowID)) row->summary = summary;
      });
    } else if (list == RowList::transcripts) {
      m.editTranscripts([&](auto& rows) {
        if (auto* row = rowWithID(rows, rowID)) row->summary = summary;
      });
    }
  });
}

}  // namespace tessary::app
