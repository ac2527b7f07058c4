// The command line: help, a usage error, the window application with its
// launch options, or one headless verb. The whole line is checked before
// anything starts, so a mistyped option never opens a window or runs a verb.
// The parser only classifies; the launch options' values are read later from
// the argument list by the parts that act on them.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "App/EvaluationCommands/CommandSpec.h"

namespace tessary::shell {

struct LaunchDecision {
  struct Help {
    std::string text;  // to standard output, status 0
  };
  struct UsageError {
    std::string text;  // to standard error
    int status = 2;
  };
  struct Windowed {
    std::optional<std::string> scratchVault;  // as typed, before tilde expansion
    std::set<std::string> options;
    bool forceOnboarding = false;
    bool skipOnboarding = false;
    friend bool operator==(const Windowed&, const Windowed&) = default;
  };
  struct Headless {};

  std::variant<Help, UsageError, Windowed, Headless> value;
};

// The verb table the parser walks: the verbs' own table in the application,
// a small one in tests.
struct VerbTable {
  const CommandSpec::Table& verbs;
  const CommandSpec::Words& valueOptions;
  const CommandSpec::Words& flagOptions;
  const CommandSpec::Words& generalValueOptions;  // "--scratch-vault"

  static VerbTable application();
};

// The eleven lines "--help" prints, without a final line break.
std::string_view usageText();

// "tessary: " + message + two line breaks + the usage text + a line break.
LaunchDecision usageError(std::string_view message);

// `arguments` starts with the program path. Pure: reads only its inputs.
LaunchDecision parseCommandLine(std::span<const std::string> arguments, const CommandSpec::Words& headlessVerbNames,
                                bool releaseBuild, const VerbTable& table = VerbTable::application());

// The windowed launch options.
const std::set<std::string, std::less<>>& windowedFlagOptions();
const std::set<std::string, std::less<>>& windowedValueOptions();
const std::set<std::string, std::less<>>& windowedPairOptions();
const std::set<std::string, std::less<>>& demonstrationOptions();
const std::set<std::string, std::less<>>& developmentOnlyOptions();

}  // namespace tessary::shell
