#include "App/DiagnosticCommands/Verbs/CleanSequenceVerb.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

#include "App/DiagnosticCommands/Dispatch/Dispatcher.h"
#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/NumberText.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"
#include "App/EvaluationCommands/OptionValues.h"
#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Clock.h"
#include "Core/Text/Text.h"

namespace tessary::headless {
namespace {

struct Prepare {};
struct Warm {};
struct Title {
  std::string text;
};
struct Sleep {
  double seconds;
};
struct Clean {
  std::string text;
};
using Step = std::variant<Prepare, Warm, Title, Sleep, Clean>;

Step stepOf(const std::string& line) {
  if (line == "#prepare") return Prepare{};
  if (line == "#warm") return Warm{};
  if (line.starts_with("#title ")) return Title{line.substr(7)};
  if (line.starts_with("#sleep "))
    if (const auto seconds = wholeDouble(line.substr(7))) return Sleep{*seconds};
  return Clean{line};
}

std::vector<Step> scriptSteps(const std::string& script) {
  std::vector<Step> steps;
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    // A line ending of CR LF counts as one line break.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = text::trimmingWhitespace(line);
    if (!trimmed.empty()) steps.push_back(stepOf(trimmed));
  }
  return steps;
}

int wordCount(std::string_view text) {
  int words = 0;
  bool inWord = false;
  for (const char c : text) {
    if (c == ' ') {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

double secondsSince(std::chrono::system_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::system_clock::now() - start).count();
}

// A pause needs a finite number of seconds a sleep can hold; anything else
// does not pause.
void pause(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > 1.8e10) return;
  try {
    Clock::current()->sleepFor(ClockKind::continuous,
                               std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1'000'000'000)));
  } catch (const TessaryError&) {
    // An interrupted pause is ignored.
  }
}

}  // namespace

void runCleanSequenceVerb(const Arguments& arguments, const CleanSequenceServices& services) {
  const auto path = optionValue("--clean-sequence", arguments);
  std::optional<std::string> script;
  if (path) {
    std::ifstream file(expandingTilde(*path), std::ios::binary);
    std::ostringstream contents;
    if (file && (contents << file.rdbuf() || file.peek() == EOF) && text::isWellFormedUTF8(contents.str()))
      script = contents.str();
  }
  if (!script) {
    writeErr("usage: --clean-sequence <file> [--mode Clean]\n");
    return;
  }
  const std::string mode = optionValue("--mode", arguments).value_or("Clean");
  int counter = 0;
  for (const auto& step : scriptSteps(*script)) {
    const auto start = std::chrono::system_clock::now();
    if (std::holds_alternative<Prepare>(step)) {
      services.prepareForDictation(dictation::DictationProcessor::prewarmRequest(mode));
      writeOut(formatted("[prepare %.2f s]\n", {secondsSince(start)}));
    } else if (std::holds_alternative<Warm>(step)) {
      services.warm();
      writeOut("[warm]\n");
    } else if (const auto* title = std::get_if<Title>(&step)) {
      const auto made = services.generateTitle(title->text);
      writeOut(formatted("[title %.2f s: %@]\n", {secondsSince(start), made.value_or("none")}));
    } else if (const auto* sleep = std::get_if<Sleep>(&step)) {
      pause(sleep->seconds);
      writeOut("[slept " + doubleDescription(sleep->seconds) + " s]\n");
    } else {
      const auto& line = std::get<Clean>(step).text;
      ++counter;
      const auto result = dictation::DictationProcessor::process(*services.cleanup, line, mode);
      writeOut(formatted("#%d %.2f s %@ (%d → %d words)\nIN : %@\nOUT: %@\n\n",
                         {counter, secondsSince(start), std::string(rawValue(result.cleanup)), wordCount(line),
                          wordCount(result.text), line, result.text}));
    }
  }
}

}  // namespace tessary::headless
