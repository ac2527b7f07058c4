#include "App/MeetingLifecycle/DemoSwitches.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tessary::lifecycle {

std::optional<double> parseDemoSeconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string demoSecondsText(double seconds) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";  // whole numbers keep their ".0"
  return text;
}

std::vector<std::string> demoWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    if (space > at) words.push_back(text.substr(at, space - at));
    at = space + 1;
  }
  return words;
}

std::string demoInsertFirstStep(const std::string& text) {
  const auto words = demoWords(text);
  const std::size_t count = words.size() < 3 ? std::min<std::size_t>(1, words.size()) : words.size() / 2;
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? " " : "") + words[i];
  return joined;
}

DemoSwitches parseDemoSwitches(const std::vector<std::string>& arguments) {
  DemoSwitches switches;
  auto has = [&](const char* name) {
    for (const auto& argument : arguments) {
      if (argument == name) return true;
    }
    return false;
  };
  auto value = [&](const char* name, std::size_t offset = 1) -> std::optional<std::string> {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] != name) continue;
      if (i + offset < arguments.size()) return arguments[i + offset];
      return std::nullopt;
    }
    return std::nullopt;
  };
  switches.pill = has("--demo-pill");
  switches.pillError = has("--demo-pill-error");
  switches.notch = has("--demo-notch");
  if (auto mode = value("--demo-panel-float")) switches.panelFloat = RedesignPanel::caseIndex(*mode);
  switches.panelIdle = has("--demo-panel-idle");
  if (auto seconds = value("--demo-live-dictate")) switches.liveDictateSeconds = parseDemoSeconds(*seconds);
  if (auto seconds = value("--demo-meeting")) {
    const auto parsed = parseDemoSeconds(*seconds);
    if (parsed && std::isfinite(*parsed) && std::fabs(*parsed) < double(std::numeric_limits<int>::max())) {
      switches.meetingSeconds = parsed;
    }
  }
  switches.insertText = value("--demo-insert");
  switches.offer = has("--demo-offer");
  switches.recallQuestion = value("--demo-recall");
  if (auto text = value("--demo-command")) {
    if (auto instruction = value("--demo-command", 2)) switches.command = std::make_pair(*text, *instruction);
  }
  switches.keep = has("--keep");
  switches.ambient = has("--demo-ambient");
  return switches;
}

}  // namespace tessary::lifecycle
