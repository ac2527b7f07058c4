// The templates side store's helpers that sit with the document operations:
// the identifiers of the built-in templates and the write of the user's own
// records to "templates.json".
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "App/TemplatesAndVocabulary/SummaryTemplates.h"

namespace tessary::docops {

std::set<std::string> builtinTemplateIDSet();

// A JSON array of the records ("id" and "group" only when present), written
// atomically into `supportDirectory` (created first). Throws
// SidecarError::unwritable("templates", reason) on failure.
void saveTemplateRecords(const std::vector<templates::TemplateRecord>& records,
                         const std::filesystem::path& supportDirectory);

}  // namespace tessary::docops
