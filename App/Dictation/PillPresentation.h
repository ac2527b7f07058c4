// What the dictation pill and the notch drawer show for their state: the
// pill's status text, mark and mode chip; the drawer's mark, text, spoken
// label and tab width for the display's notch.
#pragma once

#include <optional>
#include <string>

#include "App/Dictation/DictationController.h"

namespace tessary::dictation {

struct PillPresentation {
  enum class Mark { inserted, copied, warning, idleDot, listeningDot, progress };
  std::string statusText;
  Mark mark = Mark::idleDot;
  bool showsModeChip = false;

  static PillPresentation of(const DictationState& state, const std::string& modeName, bool didFallBackToClipboard);
};

struct DrawerPresentation {
  enum class State { hidden, listening, transcribing, done };
  enum class Mark { redDot, progress, check };
  Mark mark = Mark::redDot;
  std::string text;
  std::string accessibilityValue;

  static DrawerPresentation of(State state, const std::string& caption);
};

// The notch's width from the screen's width and the two areas beside the
// notch (none: no notch); 200 when implausible.
double notchWidth(std::optional<double> screenWidth, std::optional<double> leftArea, std::optional<double> rightArea);
double drawerTabWidth(double notchWidth);

}  // namespace tessary::dictation
