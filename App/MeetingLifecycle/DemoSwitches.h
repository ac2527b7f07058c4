// The demonstration switches of the window application, read from the
// process arguments: exact, case-sensitive matches of whole arguments, each
// value the argument after its switch. A switch with a missing or unreadable
// value is not given.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/NotchPanel/RedesignPanel.h"

namespace tessary::lifecycle {

struct DemoSwitches {
  bool pill = false;
  bool pillError = false;
  bool notch = false;
  std::optional<RedesignPanel::Mode> panelFloat;
  bool panelIdle = false;
  std::optional<double> liveDictateSeconds;
  std::optional<double> meetingSeconds;  // finite and a whole number of seconds fits
  std::optional<std::string> insertText;
  bool offer = false;
  std::optional<std::string> recallQuestion;
  std::optional<std::pair<std::string, std::string>> command;  // text, instruction
  bool keep = false;
  bool ambient = false;
};

DemoSwitches parseDemoSwitches(const std::vector<std::string>& arguments);

// A decimal floating-point literal filling the whole argument, no leading white space.
std::optional<double> parseDemoSeconds(const std::string& text);

// The seconds in the default decimal form of a floating-point number: "8.0", "5.5".
std::string demoSecondsText(double seconds);

// The demonstration's first typing step: the first half of the words (one
// word when there are fewer than three), joined by single spaces.
std::string demoInsertFirstStep(const std::string& text);

// The words of `text` split on spaces, empty pieces dropped.
std::vector<std::string> demoWords(const std::string& text);

}  // namespace tessary::lifecycle
