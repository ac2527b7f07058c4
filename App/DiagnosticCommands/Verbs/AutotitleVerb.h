// "--autotitle": the application's automatic retitling of one document, with
// the title before and after.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

// The retitling: the persisted new title, or none when no title was made.
using Retitling = std::function<std::optional<std::string>(const std::string& documentID)>;

void runAutotitleVerb(const Value& document, const HeadlessServices& services, const Retitling& autoTitle);

}  // namespace tessary::headless
