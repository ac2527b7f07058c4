// Where files live in the vault: "notes" and a folder per kind, named after
// the document id (sources) or after the id, a subtype and a stamp (outputs).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Output.h"

namespace tessary::vault {

inline constexpr std::string_view kNotesFolder = "notes";

// "meetings", "transcripts" or "dictations".
std::string_view sourceFolderName(DocumentKind kind);

// "notes/<kind's folder>/<id>.md", relative to the vault root. Throws
// TessaryError::invalidInput for an id that cannot be one file name.
std::filesystem::path sourceRelativePath(const DocumentID& id, DocumentKind kind);

// 16 lower-case hex digits of the time in whole milliseconds since 1970, a
// hyphen and the first 8 characters of a fresh lower-case UUID.
std::string outputStamp(Date now);

// "notes/<folder>/<id>.<subtype>.<stamp>.md": summaries by category, created
// outputs by type, translations by `lang` when given, else their own language.
// Throws TessaryError::invalidInput when the id or the subtype cannot be part
// of a file name.
std::filesystem::path outputRelativePath(const OutputKind& kind, const DocumentID& id,
                                         const std::optional<Language>& lang, std::string_view stamp);

}  // namespace tessary::vault
