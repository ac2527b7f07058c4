#include "App/NotchPanel/RedesignPanel.h"

#include <map>

namespace tessary {

std::string_view RedesignPanel::rawValue(Mode mode) {
  switch (mode) {
    case Mode::dictate: return "dictate";
    case Mode::command: return "command";
    case Mode::recall: return "recall";
    case Mode::ambient: return "ambient";
  }
  return "dictate";
}

std::string_view RedesignPanel::title(Mode mode) {
  switch (mode) {
    case Mode::dictate: return "Dictate";
    case Mode::command: return "Rewrite";
    case Mode::recall: return "Recall";
    case Mode::ambient: return "Meeting";
  }
  return "Dictate";
}

std::string_view RedesignPanel::symbolName(Mode mode) {
  switch (mode) {
    case Mode::dictate: return "mic.fill";
    case Mode::command: return "wand.and.stars";
    case Mode::recall: return "brain";
    case Mode::ambient: return "dot.radiowaves.left.and.right";
  }
  return "mic.fill";
}

std::optional<RedesignPanel::Mode> RedesignPanel::caseIndex(std::string_view raw) {
  for (auto mode : allModes) {
    if (rawValue(mode) == raw) return mode;
  }
  return std::nullopt;
}

std::string RedesignPanel::ambientHint(std::string_view label) {
  static const std::map<std::string, std::string, std::less<>> hints{
      {"Catch up", "Summarize the meeting so far"},
      {"Ask", "Ask a question about this meeting"},
      {"Actions", "Pull the action items so far"},
  };
  auto it = hints.find(label);
  return it == hints.end() ? std::string(label) : it->second;
}

std::string RedesignPanel::rewriteHint(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> hints{
      {"Polish", "Clean it up without changing the meaning"},
      {"Shorten", "Say the same thing in fewer words"},
      {"Clarify", "Make it easier to follow"},
  };
  auto it = hints.find(name);
  return it == hints.end() ? std::string(name) : it->second;
}

}  // namespace tessary
