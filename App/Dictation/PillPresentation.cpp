#include "App/Dictation/PillPresentation.h"

#include <algorithm>

namespace tessary::dictation {

PillPresentation PillPresentation::of(const DictationState& state, const std::string& modeName,
                                      bool didFallBackToClipboard) {
  PillPresentation p;
  p.showsModeChip = modeName != "Raw";
  using Case = DictationState::Case;
  switch (state.kind) {
    case Case::success:
      p.statusText = didFallBackToClipboard ? "Copied to clipboard" : state.text;
      p.mark = didFallBackToClipboard ? Mark::copied : Mark::inserted;
      break;
    case Case::error:
      p.statusText = state.text;
      p.mark = Mark::warning;
      break;
    case Case::hidden:
    case Case::invoked:
      p.statusText = "Ready";
      p.mark = Mark::idleDot;
      break;
    case Case::listening:
      p.statusText = "Listening\u2026";
      p.mark = Mark::listeningDot;
      break;
    case Case::transcribing:
      p.statusText = "Transcribing\u2026";
      p.mark = Mark::progress;
      break;
  }
  return p;
}

DrawerPresentation DrawerPresentation::of(State state, const std::string& caption) {
  DrawerPresentation p;
  p.mark = state == State::done ? Mark::check : state == State::transcribing ? Mark::progress : Mark::redDot;
  p.text = caption.empty() ? "Listening\u2026" : caption;
  p.accessibilityValue = caption.empty() ? "Listening" : caption;
  return p;
}

double notchWidth(std::optional<double> screenWidth, std::optional<double> leftArea, std::optional<double> rightArea) {
  if (!screenWidth || !leftArea || !rightArea) return 200;
  const double width = *screenWidth - *leftArea - *rightArea;
  return width > 80 && width < 400 ? width : 200;
}

double drawerTabWidth(double notch) { return std::max(notch + 240, 380.0); }

}  // namespace tessary::dictation
