// "--list-templates" lists every summary template with its id;
// "--summarize-template" summarises a recording or transcript file with one
// template chosen by name or id, stored as an output like the window does.
#pragma once

#include <filesystem>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

// The built-ins, then the user's own templates of `file`; the built-ins
// alone, after a "!" line, when the file cannot be used.
std::vector<Vault::SummaryTemplate> loadSummaryTemplates(const std::filesystem::path& file);

void runListTemplates(const std::filesystem::path& templatesFile);
void runSummarizeTemplate(const Arguments& arguments, const std::filesystem::path& templatesFile,
                          const HeadlessServices& services);

}  // namespace tessary::headless
