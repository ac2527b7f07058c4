#include "App/DocumentOperations/DictationOperations.h"

#include <chrono>

#include "App/DocumentOperations/AppHandles.h"
#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::docops {

namespace {

constexpr const char* kBusy = "Another change is still running on this dictation — try again in a moment.";
constexpr const char* kLeftBehind = " Some generated content couldn’t be removed and is still on this computer.";
constexpr const char* kEditNotSaved = "That edit couldn’t be saved. The previous version is unchanged.";
constexpr const char* kTransformNotSaved = "That transformation couldn’t be saved. The previous version is unchanged.";

std::string withLeftBehind(std::string sentence, const DerivedCommit::Result& result) {
  if (result.kind == DerivedCommit::Result::Case::leftBehind) sentence += kLeftBehind;
  return sentence;
}

}  // namespace

void reprocessDictation(DocumentModel& model, const DictationProcessing& process, const std::string& rowID,
                        const std::string& modeName) {
  if (model.reprocessingDictID()) return;
  auto row = model.dictationRow(rowID);
  if (!row || !row->docID) return;
  model.setReprocessingDictID(rowID);
  model.updateDictationRow(rowID, row->processed, modeName + "…");
  const auto erasure = VaultWriters::shared().erasure();
  const auto result = process(row->raw, modeName);
  WriterTicket ticket("saving a reformatted dictation");
  if (VaultWriters::shared().erasure() != erasure || !ticket) {
    model.updateDictationRow(rowID, row->processed, row->mode);
    model.setReprocessingDictID(std::nullopt);
    return;
  }
  const auto stored = storeReformattedDictation(result, *row->docID);
  if (model.dictationRow(rowID)) {
    if (result.state == CleanupState::failed || stored.state == CleanupState::failed) {
      const std::string mode = row->mode.ends_with("…") ? "Cleanup unavailable" : row->mode;
      model.updateDictationRow(rowID, row->processed, mode);
      model.setDictationProblem(
          withLeftBehind("That reformat couldn’t run. The previous version is unchanged — try again.", stored.commit));
    } else {
      model.updateDictationRow(rowID, stored.processed, stored.label);
    }
  }
  model.setReprocessingDictID(std::nullopt);
}

void setDictationProcessed(DocumentModel& model, const std::string& rowID, const std::string& text) {
  if (model.reprocessingDictID()) {
    model.setDictationProblem(kBusy);
    return;
  }
  const auto erasure = VaultWriters::shared().erasure();
  model.setReprocessingDictID(rowID);
  auto row = model.dictationRow(rowID);
  if (!row) {
    model.setReprocessingDictID(std::nullopt);
    return;
  }
  if (!row->docID) {
    model.updateDictationRow(rowID, text, "Edited");
    model.setReprocessingDictID(std::nullopt);
    return;
  }
  auto edit = writeFencedEdit(OutputKind::create("dictation"), *row->docID, text, erasure, editedDictationOutput);
  switch (edit.kind) {
    case FencedEdit::Case::committed: model.updateDictationRow(rowID, text, "Edited"); break;
    case FencedEdit::Case::libraryErased:
      model.setDictationProblem("Your data was deleted, so that edit was not saved — the item it belonged to is gone.");
      break;
    case FencedEdit::Case::notWritten: model.setDictationProblem(kEditNotSaved); break;
    case FencedEdit::Case::notCommitted:
      model.updateDictationRow(rowID, row->processed, row->mode);
      model.setDictationProblem(withLeftBehind(kEditNotSaved, edit.commit));
      break;
  }
  model.setReprocessingDictID(std::nullopt);
}

void applyDictationTemplate(DocumentModel& model, const TextRewriting& rewrite, const std::string& rowID,
                            const SummaryTemplate& summaryTemplate) {
  if (!requiredModelsReady()) {
    model.setModelsNeeded("summary");
    return;
  }
  if (model.reprocessingDictID()) {
    model.setDictationProblem(kBusy);
    return;
  }
  auto row = model.dictationRow(rowID);
  if (!row) return;
  model.setReprocessingDictID(rowID);
  auto finish = [&] { model.setReprocessingDictID(std::nullopt); };
  std::optional<SourceSnapshot> snapshot;
  if (row->docID) {
    try {
      auto index = AppStores::index();
      snapshot = index->snapshot(DocumentID(*row->docID));
      index->segments(DocumentID(*row->docID));
    } catch (...) {
      model.setDictationProblem("That dictation’s state couldn’t be read, so nothing was changed.");
      return finish();
    }
  }
  model.updateDictationRow(rowID, row->processed, summaryTemplate.name + "…");
  const std::string rewritten = text::trimmingWhitespaceAndNewlines(rewrite(row->raw, summaryTemplate.prompt));
  if (!model.dictationRow(rowID)) return finish();
  if (rewritten.empty()) {
    model.updateDictationRow(rowID, row->processed, row->mode);
    model.setDictationProblem("That transformation couldn’t run. The previous version is unchanged.");
    return finish();
  }
  const std::string templateID = text::uppercased(summaryTemplate.id);
  if (!row->docID) {
    model.updateDictationRow(rowID, rewritten, summaryTemplate.name, templateID);
    return finish();
  }
  std::string path;
  try {
    path = AppStores::markdown()->writeDerived(OutputKind::create("dictation"), DocumentID(*row->docID), std::nullopt,
                                               rewritten).string();
  } catch (...) {
  }
  if (path.empty()) {
    model.updateDictationRow(rowID, row->processed, row->mode);
    model.setDictationProblem(kTransformNotSaved);
    return finish();
  }
  Output output{OutputID("out_" + newUUIDText()), DocumentID(*row->docID), OutputKind::create("dictation"), path,
                std::nullopt, Engine::gemmaE4B, Date::fromSystemClock(std::chrono::system_clock::now())};
  output.mode = summaryTemplate.name;
  output.cleanup = CleanupState::cleaned;
  output.templateRecipe = TemplateRecipe{1, templateID, summaryTemplate.name, summaryTemplate.prompt, summaryTemplate.group};
  const auto commit = DerivedCommit::commit(output, snapshot);
  if (!commit.isCommitted()) {
    model.updateDictationRow(rowID, row->processed, row->mode);
    model.setDictationProblem(withLeftBehind(kTransformNotSaved, commit));
  } else {
    model.updateDictationRow(rowID, rewritten, summaryTemplate.name, templateID);
  }
  finish();
}

}  // namespace tessary::docops
