// The headless verb dispatcher and the task that ends a headless run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/DiagnosticCommands/Dispatch/HeadlessEnvironment.h"

namespace tessary::headless {

// Applies "--scratch-vault", registers the model resources, then runs the
// first verb of the fixed test order that the list names and returns when its
// handler returns. Never throws.
void runHeadlessVerb(const Arguments& arguments, const HeadlessEnvironment& environment);

// The task of a headless run: the dispatcher, then the engine's shutdown
// (at most 2 s), then the end of the main run loop, whatever the verb found.
void headlessVerbTask(const Arguments& arguments, const HeadlessEnvironment& environment);

// The verb names in the dispatcher's order of tests.
const std::vector<std::string_view>& dispatchOrder();

// "~" and "~user" at the start of a path expanded to that home folder; any
// other path as given.
std::filesystem::path expandingTilde(std::string_view path);

}  // namespace tessary::headless
