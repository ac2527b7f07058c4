#include "Core/Files/DataPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Core/Files/PathSafety.h"

namespace tessary::files {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool isUsableAbsolute(const std::optional<std::string>& value) {
  return value && !value->empty() && value->front() == '/';
}

std::string homeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace

fs::path dataRootFor(const std::optional<std::string>& xdgDataHome, const std::optional<std::string>& home) {
  if (isUsableAbsolute(xdgDataHome)) return fs::path(*xdgDataHome) / "Tessary";
  const std::string homeFolder = home && !home->empty() ? *home : homeFromPasswordDatabase();
  return fs::path(homeFolder) / ".local" / "share" / "Tessary";
}

const fs::path& productionDataRoot() {
  static const fs::path root = dataRootFor(environmentValue("XDG_DATA_HOME"), environmentValue("HOME"));
  return root;
}

fs::path temporaryDirectory() {
  const auto runtime = environmentValue("XDG_RUNTIME_DIR");
  return isUsableAbsolute(runtime) ? fs::path(*runtime) : fs::path("/tmp");
}

bool isInsideProductionUserData(const fs::path& path) {
  return isSameOrInside(path, productionDataRoot());
}

}  // namespace tessary::files
