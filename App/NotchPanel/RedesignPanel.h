// The notch drawer's modes and the fixed lists and texts its cards offer.
// The QML drawer (Tessary.NotchPanel) shows them; they live here so the rules
// that use them are tested without a display.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

struct RedesignPanel {
  enum class Mode { dictate, command, recall, ambient };
  static constexpr std::array<Mode, 4> allModes{Mode::dictate, Mode::command, Mode::recall, Mode::ambient};

  static std::string_view rawValue(Mode mode);
  static std::string_view title(Mode mode);
  static std::string_view symbolName(Mode mode);
  // "dictate", "command", "recall", "ambient" exactly; nothing for any other word.
  static std::optional<Mode> caseIndex(std::string_view rawValue);

  // Ambient meeting card (the label is also the action's identifier).
  static constexpr std::array<std::string_view, 3> ambientActions{"Catch up", "Ask", "Actions"};
  // The help text of an ambient action; the label itself when it has none.
  static std::string ambientHint(std::string_view label);

  // Dictation result card's More… menu.
  static constexpr std::array<std::string_view, 4> resultMoreActions{"Shorten", "Clarify", "Make formal",
                                                                     "Make friendly"};

  // Command card.
  static constexpr std::array<std::string_view, 3> rewriteActions{"Polish", "Shorten", "Clarify"};
  static constexpr std::array<std::string_view, 3> rewriteMoreActions{"Make formal", "Make friendly",
                                                                      "Fix grammar only"};
  static constexpr std::string_view speakInstruction = "__speak__";
  static constexpr std::string_view noSelectionStatus = "Select text, then try again.";
  // The help text of a rewrite preset; the name itself when it has none.
  static std::string rewriteHint(std::string_view name);

  // Recall card's action strings.
  static constexpr std::string_view openInChatAction = "open-in-chat";
  static constexpr std::string_view citationActionPrefix = "citation:";
};

}  // namespace tessary
