// "--delete-doc": one document deleted through the application's crash-safe
// deletion, with what was removed and what was left behind.
#pragma once

#include <functional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DocumentOperations/DocumentDeletion.h"

namespace tessary::headless {

using DocumentDeletion = std::function<docops::DocumentDeleteResult(const std::string& documentID)>;

void runDeleteDocVerb(const Value& document, const DocumentDeletion& deleteDocument);

}  // namespace tessary::headless
