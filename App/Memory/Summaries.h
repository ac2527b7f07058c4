// The text of a document's newest summary, and the medium date the memory
// engine writes into its context texts.
#pragma once

#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

// The newest summary output's file, trimmed; nothing when the document has
// no summary, the newest has no file, or it cannot be read as UTF-8.
std::optional<std::string> latestSummary(IndexDatabase& index, const DocumentID& document);

// The user's medium date without a time ("Mar 3, 2026" in English).
std::string mediumDate(Date date);

}  // namespace tessary::memory
