#include "App/EvaluationCommands/HeadlessVerbs.h"

namespace tessary {

const CommandSpec::Words& headlessVerbs() {
  static const CommandSpec::Words names = [] {
    CommandSpec::Words words;
    for (const auto& [word, verb] : CommandSpec::verbs()) words.insert(word);
    return words;
  }();
  return names;
}

}  // namespace tessary
