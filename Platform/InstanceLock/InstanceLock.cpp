#include "Platform/InstanceLock/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Core/Files/DataPaths.h"

namespace tessary::platform {
namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::error_code(error, std::generic_category()).message(); }

InstanceLockResult failed(const fs::path& path, std::string error) {
  return {InstanceLockResult::Outcome::failed, path, std::move(error)};
}

}  // namespace

InstanceFolder instanceFolder() {
  const fs::path folder = files::temporaryDirectory();
  return {folder, folder == fs::path("/tmp")};
}

fs::path instanceLockPath(std::string_view bundleID, const InstanceFolder& where) {
  std::string name(bundleID);
  if (where.shared) name += "." + std::to_string(::getuid());
  return where.folder / (name + ".instance.lock");
}

InstanceLockResult acquireInstanceLock(const fs::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed(lockFile, reason(errno));

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(lockFile, reason(error));
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
    ::close(fd);
    return failed(lockFile, "the file is not a regular file owned by this user");
  }

  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Kept open on purpose: the lock lives as long as the process.
    return {InstanceLockResult::Outcome::acquired, lockFile, {}};
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return {InstanceLockResult::Outcome::heldElsewhere, lockFile, {}};
  return failed(lockFile, reason(error));
}

}  // namespace tessary::platform
