#include "Export/Writers/AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "Core/Domain/UUIDText.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::AtomicFile {
namespace fs = std::filesystem;
namespace {

// Keeps the temporary name within NAME_MAX however long the destination's name is.
std::string shortenedName(const std::string& name) {
  constexpr std::size_t kLimit = 200;
  if (name.size() <= kLimit) return name;
  std::size_t cut = kLimit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // UTF-8 boundary
  return name.substr(0, cut);
}

fs::path partialLocation(const fs::path& destination) {
  const std::string name = "." + shortenedName(destination.filename().string()) + "." +
                           newUUIDText(LetterCase::upper) + ".partial";
  return destination.parent_path() / name;
}

}  // namespace

void systemWrite(std::string_view bytes, const fs::path& location) {
  files::writeFileAtomically(location, bytes);
}

fs::path write(std::string_view bytes, const fs::path& destination, const WriteFunction& writeFunction,
               const files::FaultHook& hook) {
  if (!destination.has_filename())
    throw fs::filesystem_error("cannot write a file without a name", destination,
                               std::make_error_code(std::errc::is_a_directory));
  const fs::path partial = partialLocation(destination);
  try {
    writeFunction(bytes, partial);
    struct stat existing {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    files::runFaultHook(hook, exists ? "replace" : "move", destination);
    // The new file takes the old one's permissions, as an in-place replacement would.
    if (exists && S_ISREG(existing.st_mode) && ::chmod(partial.c_str(), existing.st_mode & 07777) != 0)
      throw fs::filesystem_error("cannot keep the permissions of", destination,
                                 std::error_code(errno, std::generic_category()));
    // rename() replaces a destination that appeared meanwhile, so the move needs no retry.
    if (::rename(partial.c_str(), destination.c_str()) != 0)
      throw fs::filesystem_error(exists ? "cannot replace" : "cannot move into place", destination,
                                 std::error_code(errno, std::generic_category()));
  } catch (...) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw;
  }
  files::syncToStorage(destination.has_parent_path() ? destination.parent_path() : fs::path("."));
  return destination;
}

}  // namespace tessary::AtomicFile
