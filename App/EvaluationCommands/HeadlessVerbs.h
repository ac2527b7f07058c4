// The names of every headless verb, exactly the keys of the verb table; handed
// to the argument parser and used by the dispatcher to list the verbs.
#pragma once

#include "App/EvaluationCommands/CommandSpec.h"

namespace tessary {

const CommandSpec::Words& headlessVerbs();

}  // namespace tessary
