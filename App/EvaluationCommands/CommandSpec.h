// The one table of headless verbs: for each verb whether it takes a positional
// argument, which options with a value and which switches it accepts, and
// which options it cannot run without; beside it the option sets with which an
// argument list is split into verbs, options and values. The process entry's
// parser walks an argument list with it before anything else runs.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tessary {

struct CommandSpec {
  CommandSpec() = delete;

  enum class Positional { required, optional, forbidden };

  using Words = std::set<std::string, std::less<>>;

  struct Verb {
    Positional positional = Positional::forbidden;
    Words values;            // options with a value this verb accepts
    Words flags;             // switches this verb accepts
    Words requiredOptions;   // options that must be given (a subset of values)
  };

  using Table = std::map<std::string, Verb, std::less<>>;

  // Built once, on first use, and never changed.
  static const Table& verbs();
  static const Words& valueOptions();
  static const Words& switches();
  static const Words& globalOptions();

  // The verb's entry, or null when the word is not a verb of the table.
  static const Verb* verb(std::string_view word);
  static bool isValueOption(std::string_view word);
  static bool isSwitch(std::string_view word);
  static bool isGlobalOption(std::string_view word);
};

}  // namespace tessary
