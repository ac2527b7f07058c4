#include "App/DocumentOperations/Trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace tessary::docops {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int code) {
  throw fs::filesystem_error(what, path, std::error_code(code, std::generic_category()));
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir;
  return "/";
}

// Percent-encodes everything but unreserved characters and "/".
std::string escapedPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

dev_t deviceOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) fail("cannot read file status", path, errno);
  return info.st_dev;
}

// The mount point holding `path`: the highest ancestor on the same device.
fs::path mountPointOf(const fs::path& path) {
  const dev_t device = deviceOf(path);
  fs::path current = path.parent_path();
  while (current.has_relative_path()) {
    struct stat info {};
    if (::stat(current.parent_path().c_str(), &info) != 0 || info.st_dev != device) break;
    current = current.parent_path();
  }
  return current;
}

void ensureFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail("cannot create trash folder", folder, ec.value());
  ::chmod(folder.c_str(), 0700);
}

}  // namespace

fs::path homeTrashDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome == '/') return fs::path(dataHome) / "Trash";
  return fs::path(homeFolder()) / ".local" / "share" / "Trash";
}

fs::path moveToTrash(const fs::path& path) {
  const fs::path source = fs::absolute(path).lexically_normal();
  const dev_t device = deviceOf(source);  // throws for a missing file

  fs::path trash = homeTrashDirectory();
  ensureFolder(trash);
  std::string recordedPath = source.string();
  if (deviceOf(trash) != device) {
    const fs::path top = mountPointOf(source);
    trash = top / (".Trash-" + std::to_string(getuid()));
    ensureFolder(trash);
    recordedPath = source.lexically_relative(top).string();
  }
  const fs::path filesFolder = trash / "files";
  const fs::path infoFolder = trash / "info";
  ensureFolder(filesFolder);
  ensureFolder(infoFolder);

  const std::string stem = source.stem().string();
  const std::string extension = source.extension().string();
  const std::string name = source.filename().string();
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string candidate =
        attempt == 1 ? name : stem + " " + std::to_string(attempt) + extension;
    const fs::path info = infoFolder / (candidate + ".trashinfo");
    // The info record is made first and exclusively: it reserves the name.
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail("cannot write trash record", info, errno);
    }
    const std::string record =
        "[Trash Info]\nPath=" + escapedPath(recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    const int writeError = errno;
    ::close(fd);
    if (!written) {
      ::unlink(info.c_str());
      fail("cannot write trash record", info, writeError);
    }
    const fs::path target = filesFolder / candidate;
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
      ::unlink(info.c_str());
      continue;
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
      const int code = errno;
      ::unlink(info.c_str());
      fail("cannot move file to the trash", source, code);
    }
    return target;
  }
  fail("no free name in the trash", source, EEXIST);
}

}  // namespace tessary::docops
