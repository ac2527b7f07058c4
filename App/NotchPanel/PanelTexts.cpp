#include "App/NotchPanel/PanelTexts.h"

#include <algorithm>

#include "App/Dictation/NotchPreferences.h"
#include "App/NotchPanel/PanelMessages.h"

namespace tessary::panel_texts {

std::string headerStatus(Mode mode, bool offering, DictatePhase phase, const std::optional<DictationResult>& result,
                         const PanelKeyNames& keys) {
  switch (mode) {
    case Mode::ambient: return offering ? "Call detected" : "Capturing on-device";
    case Mode::command: return "Transforming selection";
    case Mode::recall: return "Querying memory";
    case Mode::dictate: break;
  }
  if (phase == DictatePhase::completed && result && !result->wasInserted) return "Copied";
  return phaseCaption(phase, keys);
}

IslandIndicator islandIndicator(PanelActivity activity) {
  switch (activity) {
    case PanelActivity::dictating:
    case PanelActivity::meeting: return IslandIndicator::elapsed;
    case PanelActivity::finishingDictation:
    case PanelActivity::rewriting:
    case PanelActivity::recalling: return IslandIndicator::spinner;
    case PanelActivity::idle:
    case PanelActivity::dictationResult: return IslandIndicator::none;
  }
  return IslandIndicator::none;
}

std::string islandLabel(Mode mode, PanelActivity activity, std::string_view elapsed) {
  std::string title(RedesignPanel::title(mode));
  switch (islandIndicator(activity)) {
    case IslandIndicator::elapsed: return title + " running, " + std::string(elapsed) + ". Click to reopen.";
    case IslandIndicator::spinner: return title + " still working. Click to reopen.";
    case IslandIndicator::none: break;
  }
  return title + ". Click to reopen.";
}

CloseControl closeControl(PanelActivity activity) {
  switch (islandIndicator(activity)) {
    case IslandIndicator::elapsed:
      return {true, "chevron.up", 10, "Collapse — the recording continues", "Collapse. The recording continues."};
    case IslandIndicator::spinner:
      return {true, "chevron.up", 10, "Collapse — this keeps running", "Collapse. This keeps running."};
    case IslandIndicator::none: break;
  }
  return {false, "xmark", 9, "Dismiss", "Dismiss"};
}

std::string tabHelp(Mode mode, const std::optional<std::string>& lockReason) {
  return lockReason ? *lockReason : std::string(RedesignPanel::title(mode));
}

std::string tabAccessibilityLabel(Mode mode, const std::optional<std::string>& lockReason) {
  std::string title(RedesignPanel::title(mode));
  return lockReason ? title + ". Unavailable. " + *lockReason : title;
}

int cardSpacing(Mode mode, bool offering) {
  switch (mode) {
    case Mode::dictate: return 6;
    case Mode::command:
    case Mode::recall: return 8;
    case Mode::ambient: return offering ? 10 : 6;
  }
  return 6;
}

bool isDictationWarning(DictatePhase phase, std::string_view note) {
  switch (phase) {
    case DictatePhase::noSpeech:
    case DictatePhase::micError:
    case DictatePhase::noAccess:
    case DictatePhase::modelMissing:
    case DictatePhase::unavailable: return true;
    default: break;
  }
  const auto& notes = panel_messages::warningNotes;
  return std::find(notes.begin(), notes.end(), note) != notes.end();
}

std::string statusRowText(std::string_view note, std::string_view appLabel) {
  return note.empty() ? "On-device · " + std::string(appLabel) : std::string(note);
}

DictationSection dictationSection(bool hasReplacement, DictatePhase phase, bool hasResult) {
  if (hasReplacement) return DictationSection::replacement;
  if (phase == DictatePhase::completed && hasResult) return DictationSection::result;
  if (phase == DictatePhase::modelMissing) return DictationSection::speechModel;
  return DictationSection::none;
}

std::string resultOutcomeText(const DictationResult& result) {
  return result.wasInserted ? "Inserted into " + result.appName : "Copied — press Ctrl+V in " + result.appName;
}

std::string resultAccessibilityLabel(const DictationResult& result) {
  return result.wasInserted ? "Inserted into " + result.appName : "Copied for " + result.appName;
}

std::string replacementMessage(const ReplacementResult& replacement, bool isTransforming) {
  if (isTransforming) return "Replacing in " + replacement.appName + "…";
  if (replacement.undone) return "Restored the original in " + replacement.appName;
  if (auto refused = std::get_if<ReplacementResult::Refused>(&replacement.outcome)) return refused->message;
  if (std::holds_alternative<ReplacementResult::Copied>(replacement.outcome)) {
    return "Couldn’t edit " + replacement.appName + " directly — the new text is on your clipboard, press Ctrl+V";
  }
  return "Replaced in " + replacement.appName;
}

std::string replacementSymbol(const ReplacementResult& replacement) {
  if (replacement.undone) return "arrow.uturn.backward";
  if (std::holds_alternative<ReplacementResult::Replaced>(replacement.outcome)) return "checkmark.circle.fill";
  if (std::holds_alternative<ReplacementResult::Copied>(replacement.outcome)) return "doc.on.clipboard";
  return "exclamationmark.triangle";
}

bool replacementIsRefused(const ReplacementResult& replacement) {
  return std::holds_alternative<ReplacementResult::Refused>(replacement.outcome);
}

std::string selectionPreview(std::string_view selection) {
  if (selection.empty()) return "…select text in any app, then pick a rewrite…";
  return "\u201C" + std::string(selection) + "\u201D";
}

bool showsRewritePresets(bool hasRewriteAction, std::string_view selection, bool rewriteBusy,
                         std::string_view result) {
  return hasRewriteAction && !selection.empty() && !rewriteBusy && result.empty();
}

std::string busyStatusText(std::string_view status) {
  return status.empty() ? "Rewriting on-device…" : std::string(status);
}

bool showsTryAgain(bool rewriteBusy, std::string_view status) {
  return !rewriteBusy && status == RedesignPanel::noSelectionStatus;
}

bool showsResultCopy(bool rewriteBusy, std::string_view status, std::string_view result, bool hasReplacement) {
  return !rewriteBusy && !status.empty() && !result.empty() && !hasReplacement;
}

std::string recallQuestionText(std::string_view question) {
  return question.empty() ? "…ask your memory aloud…" : std::string(question);
}

std::string followUpHelp(const PanelKeyNames& keys) {
  std::string help = "Ask another question in this thread";
  if (keys.recall && !keys.recall->empty()) help += " (" + *keys.recall + ")";
  return help;
}

double surfaceOpacity(bool reduceTransparency, double backgroundOpacity) {
  return reduceTransparency ? 1.0 : clampOpacity(backgroundOpacity);
}

std::string offerLine(std::string_view meetingTitle) {
  return std::string(meetingTitle) + " · transcribed on-device, nothing leaves your computer.";
}

}  // namespace tessary::panel_texts
