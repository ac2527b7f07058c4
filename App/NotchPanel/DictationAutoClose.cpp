#include "App/NotchPanel/DictationAutoClose.h"

#include "App/NotchPanel/PanelMessages.h"

namespace tessary {

std::optional<std::pair<DictationAutoClose::Countdown, std::chrono::milliseconds>> DictationAutoClose::countdown(
    DictationResultClose behavior, const Panel& panel) {
  if (behavior == DictationResultClose::keepUntilClosed) return std::nullopt;
  if (panel.mode != RedesignPanel::Mode::dictate || !panel.presented || panel.collapsed) return std::nullopt;
  if (panel.hasReplacement || panel.isTransforming || panel.actedOn) return std::nullopt;
  if (!panel.note.empty() && !panel.note.starts_with(panel_messages::savedWithoutPolish)) return std::nullopt;
  if (!panel.wasInserted && panel.pointerInside) return std::nullopt;
  if (panel.wasInserted && (!*panel.wasInserted || panel.pointerInside)) return std::nullopt;

  if (behavior == DictationResultClose::keepForPolish) {
    if (panel.phase == DictatePhase::completed && panel.wasInserted.value_or(false)) {
      return std::pair{Countdown::polishReady, std::chrono::milliseconds(5000)};
    }
    return std::nullopt;
  }
  if (panel.phase == DictatePhase::done || panel.phase == DictatePhase::completed) {
    return std::pair{Countdown::wordsTyped, std::chrono::milliseconds(3000)};
  }
  return std::nullopt;
}

void DictationAutoClose::start(const NotchSessionID& session) {
  session_ = session;
  counting_.reset();
  deadline_.reset();
}

void DictationAutoClose::update(const Panel& panel, DictationResultClose behavior, Instant now) {
  auto rule = session_ ? countdown(behavior, panel) : std::nullopt;
  if (!rule) {
    finishCountdown();
    return;
  }
  if (counting_ == rule->first && deadline_) return;
  counting_ = rule->first;
  deadline_ = now + rule->second;
}

void DictationAutoClose::drop() {
  session_.reset();
  finishCountdown();
}

void DictationAutoClose::finishCountdown() {
  counting_.reset();
  deadline_.reset();
}

}  // namespace tessary
