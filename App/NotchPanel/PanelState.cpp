#include "App/NotchPanel/PanelState.h"

namespace tessary {

std::vector<ReplacementResult::Control> ReplacementResult::controls() const {
  if (undone) return {Control::done};
  if (std::holds_alternative<Replaced>(outcome)) return {Control::undo, Control::done};
  return {Control::copy, Control::done};
}

std::string_view rawValue(ReplacementResult::Control control) {
  switch (control) {
    case ReplacementResult::Control::undo: return "undo";
    case ReplacementResult::Control::copy: return "copy";
    case ReplacementResult::Control::done: return "done";
  }
  return "done";
}

PanelActivity activityOf(const PanelFlags& flags) {
  if (flags.meetingLive) return PanelActivity::meeting;
  if (flags.rewriteBusy) return PanelActivity::rewriting;
  if (flags.recallBusy) return PanelActivity::recalling;
  switch (flags.phase) {
    case DictatePhase::idle: return PanelActivity::idle;
    case DictatePhase::warming:
    case DictatePhase::listening:
    case DictatePhase::inserting: return PanelActivity::dictating;
    case DictatePhase::finishing: return PanelActivity::finishingDictation;
    case DictatePhase::done:
    case DictatePhase::noSpeech:
    case DictatePhase::micError:
    case DictatePhase::noAccess:
    case DictatePhase::modelMissing:
    case DictatePhase::unavailable:
    case DictatePhase::completed: return PanelActivity::dictationResult;
  }
  return PanelActivity::idle;
}

bool isLive(PanelActivity activity) {
  return activity == PanelActivity::dictating || activity == PanelActivity::meeting;
}

bool closeMeansCollapse(PanelActivity activity) {
  return activity != PanelActivity::idle && activity != PanelActivity::dictationResult;
}

std::optional<std::string> lockReason(PanelActivity activity, RedesignPanel::Mode mode,
                                      const std::optional<std::string>& externalBusyReason,
                                      const PanelKeyNames& keys) {
  using Mode = RedesignPanel::Mode;
  auto lockAllBut = [&](Mode open, std::string reason) -> std::optional<std::string> {
    if (mode == open) return std::nullopt;
    return reason;
  };
  switch (activity) {
    case PanelActivity::rewriting: return lockAllBut(Mode::command, "Rewrite is still running.");
    case PanelActivity::recalling: return lockAllBut(Mode::recall, "Recall is still running.");
    case PanelActivity::meeting: return lockAllBut(Mode::ambient, "A meeting is recording — stop it first.");
    case PanelActivity::dictating:
    case PanelActivity::finishingDictation:
      return lockAllBut(Mode::dictate, "Finish the dictation first — tap " + keys.dictation + " or press Stop.");
    case PanelActivity::idle:
    case PanelActivity::dictationResult: return externalBusyReason;
  }
  return externalBusyReason;
}

std::string phaseCaption(DictatePhase phase, const PanelKeyNames& keys) {
  switch (phase) {
    case DictatePhase::idle: return "Tap " + keys.dictation + " to talk";
    case DictatePhase::warming: return "Warming up…";
    case DictatePhase::listening: return "Listening…";
    case DictatePhase::inserting: return "Inserting text";
    case DictatePhase::finishing: return "Finishing…";
    case DictatePhase::done: return "Done";
    case DictatePhase::noSpeech: return "No speech detected";
    case DictatePhase::micError: return "Microphone unavailable";
    case DictatePhase::noAccess: return "Enable Accessibility to type here";
    case DictatePhase::modelMissing: return "Speech model not downloaded";
    case DictatePhase::unavailable: return "Not right now";
    case DictatePhase::completed: return "Inserted";
  }
  return {};
}

}  // namespace tessary
