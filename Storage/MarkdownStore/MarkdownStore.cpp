#include "Storage/MarkdownStore/MarkdownStore.h"

#include <system_error>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Files/PathSafety.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Clock.h"
#include "Storage/MarkdownStore/VaultLayout.h"

namespace tessary {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogComponent = "markdown";

void logFailure(std::string_view what, const DocumentID& id, std::string_view description) {
  log::line(kLogComponent, std::string(what) + " " + id.rawValue() + ": " + std::string(description));
}

}  // namespace

MarkdownStore::MarkdownStore(std::optional<fs::path> root, files::FaultHook faultHook)
    : rootOverride_(std::move(root)), faultHook_(std::move(faultHook)) {}

std::vector<MarkdownStore::Registration> MarkdownStore::candidates(const Registry& registry,
                                                                   const DocumentID& id) const {
  // Throws before anything else for an id that cannot name a file; such an id
  // is never registered, so nothing is lost.
  const std::string fileName = files::checkedPathComponent(id.rawValue()) + ".md";
  std::vector<Registration> list;
  if (const auto found = registry.find(id); found != registry.end()) list.push_back(found->second);
  const fs::path vaultRoot = root();
  for (const DocumentKind kind : allCases<DocumentKind>()) {
    list.push_back({vaultRoot, vaultRoot / vault::kNotesFolder / vault::sourceFolderName(kind) / fileName});
  }
  return list;
}

fs::path MarkdownStore::writeInside(const fs::path& vaultRoot, const fs::path& relative,
                                    std::string_view bytes) const {
  // A folder of the vault that is a link to elsewhere must not carry the write out.
  files::confinedPath(vaultRoot, relative);
  const fs::path file = vaultRoot / relative;
  files::createDirectories(file.parent_path(), faultHook_);
  files::writeFileAtomically(file, bytes, faultHook_);
  return file;
}

fs::path MarkdownStore::write(const Document& document, std::string_view body) {
  return registry_.with([&](Registry& registry) {
    const fs::path vaultRoot = root();
    const fs::path relative = vault::sourceRelativePath(document.id, document.kind);
    files::runFaultHook(faultHook_, "encode", vaultRoot / relative);
    const std::string text = vault::sourceFileText(document, body);
    fs::path file = writeInside(vaultRoot, relative, text);
    registry.insert_or_assign(document.id, Registration{vaultRoot, file});
    return file;
  });
}

std::vector<fs::path> MarkdownStore::sourceURL(const DocumentID& id) {
  return registry_.with([&](Registry& registry) {
    std::vector<fs::path> files;
    try {
      for (auto& candidate : candidates(registry, id)) files.push_back(std::move(candidate.file));
    } catch (const TessaryError&) {
      // An id that cannot name a file has no source.
    }
    return files;
  });
}

std::optional<std::string> MarkdownStore::rawSource(const DocumentID& id) {
  return registry_.with([&](Registry& registry) -> std::optional<std::string> {
    std::vector<Registration> list;
    try {
      list = candidates(registry, id);
    } catch (const TessaryError&) {
      return std::nullopt;
    }
    for (const Registration& candidate : list) {
      try {
        const fs::path file = files::confinedPath(candidate.root, candidate.file);
        files::runFaultHook(faultHook_, "read", candidate.file);
        return files::readFile(file);
      } catch (...) {
        // Missing, unreadable or outside the vault: try the next one.
      }
    }
    return std::nullopt;
  });
}

bool MarkdownStore::restoreSource(const DocumentID& id, DocumentKind kind, std::string_view contents) {
  return registry_.with([&](Registry& registry) {
    try {
      const fs::path vaultRoot = root();
      fs::path file = writeInside(vaultRoot, vault::sourceRelativePath(id, kind), contents);
      registry.insert_or_assign(id, Registration{vaultRoot, std::move(file)});
      return true;
    } catch (const std::exception& error) {
      logFailure("could not restore source", id, error.what());
      return false;
    } catch (...) {
      logFailure("could not restore source", id, "unknown error");
      return false;
    }
  });
}

bool MarkdownStore::deleteSource(const DocumentID& id) {
  return registry_.with([&](Registry& registry) {
    std::vector<Registration> list;
    try {
      list = candidates(registry, id);
    } catch (const TessaryError& error) {
      logFailure("could not delete source", id, error.description());
    }
    bool removedAny = false;
    for (const Registration& candidate : list) {
      std::error_code ignored;
      if (!fs::exists(candidate.file, ignored)) continue;
      try {
        const fs::path file = files::confinedPath(candidate.root, candidate.file);
        files::runFaultHook(faultHook_, "remove", candidate.file);
        std::error_code error;
        const bool removed = fs::remove(file, error);
        if (error) throw fs::filesystem_error("cannot remove", file, error);
        removedAny = removedAny || removed;
      } catch (const std::exception& error) {
        logFailure("could not delete source", id, error.what());
      } catch (...) {
        logFailure("could not delete source", id, "unknown error");
      }
    }
    registry.erase(id);
    return removedAny;
  });
}

fs::path MarkdownStore::writeDerived(const OutputKind& kind, const DocumentID& documentID,
                                     const std::optional<Language>& lang, std::string_view body) {
  return registry_.with([&](Registry&) {
    const fs::path vaultRoot = root();
    const std::string stamp = vault::outputStamp(Clock::current()->wallNow());
    return writeInside(vaultRoot, vault::outputRelativePath(kind, documentID, lang, stamp), body);
  });
}

// Only files registered by this store object are read: the registry lives in
// memory, so after a restart (or through another store object) a document that
// exists on disk reads as not found until it is written or restored again
// here. Callers that need the text of an earlier launch's file must use
// `rawSource`, which looks at the conventional locations, and not rely on
// `read`.
DocumentSource MarkdownStore::read(const DocumentID& id) {
  return registry_.with([&](Registry& registry) {
    const auto found = registry.find(id);
    if (found == registry.end()) throw TessaryError::notFound("document " + id.rawValue());
    const Registration& registration = found->second;
    const fs::path file = files::confinedPath(registration.root, registration.file);
    files::runFaultHook(faultHook_, "read", registration.file);
    const std::string text = files::readFile(file);
    files::runFaultHook(faultHook_, "decode", registration.file);
    return vault::parseSourceFile(text);
  });
}

std::vector<DocumentID> MarkdownStore::allDocuments() {
  return registry_.with([](Registry& registry) {
    std::vector<DocumentID> ids;
    ids.reserve(registry.size());
    for (const auto& entry : registry) ids.push_back(entry.first);
    return ids;
  });
}

std::shared_ptr<Channel<FileChange>> MarkdownStore::watch() const {
  auto changes = Channel<FileChange>::make();
  changes->finish();
  return changes;
}

}  // namespace tessary
