// The markdown vault: one file per document source, with a front-matter
// header, and one per generated output, body only, under "notes" in the data
// root. One request at a time; callers wait.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Domain/Document.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Output.h"
#include "Core/Files/FaultHook.h"
#include "Core/Runtime/Channel.h"
#include "Core/Runtime/Serialized.h"
#include "Storage/MarkdownStore/FileChange.h"
#include "Storage/MarkdownStore/FrontMatter.h"

namespace tessary {

class MarkdownStore {
 public:
  // --- Process-wide roots ----------------------------------------------------

  // The production data root, $XDG_DATA_HOME/Tessary; fixed on first use.
  static const std::filesystem::path& productionRoot();
  // Where stores made without a root of their own write. Starts as
  // `productionRoot()`; the application points it elsewhere before the stores
  // are first used.
  static std::filesystem::path storageRoot();
  static void setStorageRoot(std::filesystem::path root);
  // True for the production root itself and anything below it, symbolic links
  // resolved. Never fails.
  static bool isInsideProductionUserData(const std::filesystem::path& path);

  // --- The store -------------------------------------------------------------

  // Touches no file. `faultHook` is called with "encode", "createDirectory",
  // "write", "read", "decode" or "remove" before that step; what it throws
  // passes through as that step's failure.
  explicit MarkdownStore(std::optional<std::filesystem::path> root = std::nullopt,
                         files::FaultHook faultHook = {});

  // The vault root: the store's own root, else `storageRoot()`. In a test
  // process a root inside the production data stops the process.
  std::filesystem::path root() const;

  // Writes the document's source file (front matter, then the body) and
  // registers it. Returns the file's location. Throws
  // TessaryError::invalidInput for an id that cannot name a file or a path
  // that leads out of the vault, and the file system's error; a failed write
  // leaves any earlier file as it was.
  std::filesystem::path write(const Document& document, std::string_view body);

  // Candidate source locations: the registered file first, then "<id>.md" in
  // "meetings", "transcripts" and "dictations", whether they exist or not.
  // Empty for an id that cannot name a file.
  std::vector<std::filesystem::path> sourceURL(const DocumentID& id);

  // The whole text of the first candidate that can be read, front matter
  // included. Candidates that resolve outside the vault are skipped.
  std::optional<std::string> rawSource(const DocumentID& id);

  // Writes `contents` unchanged as the source of `id` in the folder of `kind`
  // and registers it. False (and a log line) when it could not be written.
  bool restoreSource(const DocumentID& id, DocumentKind kind, std::string_view contents);

  // Removes every candidate source file that exists and forgets the id.
  // True when at least one file was removed; generated outputs are kept.
  bool deleteSource(const DocumentID& id);

  // Writes a generated output's body as a file of its own and returns its
  // location. `lang` names a translation's file in place of its own language.
  // Throws like `write`.
  std::filesystem::path writeDerived(const OutputKind& kind, const DocumentID& documentID,
                                     const std::optional<Language>& lang, std::string_view body);

  // Reads the source registered for `id` by this store object. Throws
  // TessaryError::notFound ("document <id>") when there is none, the file
  // system's error, or TessaryError::invalidInput for a malformed file.
  DocumentSource read(const DocumentID& id);

  // The registered ids, in no defined order.
  std::vector<DocumentID> allDocuments();

  // A sequence that has already ended: the store does no change detection.
  std::shared_ptr<Channel<FileChange>> watch() const;

 private:
  struct Registration {
    std::filesystem::path root;  // the vault root the file was written under
    std::filesystem::path file;
  };
  using Registry = std::unordered_map<DocumentID, Registration>;

  // Candidate source locations with the root each must stay inside. Throws
  // TessaryError::invalidInput for an id that cannot name a file.
  std::vector<Registration> candidates(const Registry& registry, const DocumentID& id) const;
  // Checks that `relative` stays in the vault, then creates its folder and
  // writes `bytes` atomically. Returns root / relative.
  std::filesystem::path writeInside(const std::filesystem::path& root, const std::filesystem::path& relative,
                                    std::string_view bytes) const;

  const std::optional<std::filesystem::path> rootOverride_;
  const files::FaultHook faultHook_;
  mutable Serialized<Registry> registry_;
};

}  // namespace tessary
