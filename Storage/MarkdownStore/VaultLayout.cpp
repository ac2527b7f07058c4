#include "Storage/MarkdownStore/VaultLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Core/Domain/Overloaded.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Files/PathSafety.h"

namespace tessary::vault {
namespace fs = std::filesystem;

std::string_view sourceFolderName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::meeting:
      return "meetings";
    case DocumentKind::importedFile:
      return "transcripts";
    case DocumentKind::dictation:
      return "dictations";
  }
  return "transcripts";
}

fs::path sourceRelativePath(const DocumentID& id, DocumentKind kind) {
  return fs::path(kNotesFolder) / sourceFolderName(kind) /
         (files::checkedPathComponent(id.rawValue()) + ".md");
}

std::string outputStamp(Date now) {
  const auto milliseconds = static_cast<std::int64_t>(std::floor(now.sinceReference * 1000.0)) + 978307200000;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(milliseconds));
  return std::string(hex) + "-" + newUUIDText(LetterCase::lower).substr(0, 8);
}

fs::path outputRelativePath(const OutputKind& kind, const DocumentID& id, const std::optional<Language>& lang,
                            std::string_view stamp) {
  const auto [folder, subtype] =
      std::visit(Overloaded{
                     [](const OutputKind::Summary& summary) {
                       return std::pair{"summaries", summary.category};
                     },
                     [&](const OutputKind::Translation& translation) {
                       return std::pair{"transcripts", (lang ? *lang : translation.language).rawValue()};
                     },
                     [](const OutputKind::Create& create) {
                       return std::pair{"outputs", create.type};
                     },
                 },
                 kind.value());
  const std::string name = files::checkedPathComponent(id.rawValue()) + "." +
                           files::checkedPathComponent(subtype) + "." + std::string(stamp) + ".md";
  return fs::path(kNotesFolder) / folder / name;
}

}  // namespace tessary::vault
