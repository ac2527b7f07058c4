// One window application per user: an exclusive, non-blocking flock on a lock
// file in the user's runtime folder ($XDG_RUNTIME_DIR), or in /tmp with the
// user id in its name when there is none. The file is opened without following
// a symbolic link and must be a regular file owned by this user, so another
// user cannot plant a lock that keeps the application from starting. The
// descriptor is kept for the life of the process; the kernel drops the lock
// when the process ends, also after a crash.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::platform {

struct InstanceLockResult {
  enum class Outcome { acquired, heldElsewhere, failed };
  Outcome outcome = Outcome::failed;
  std::filesystem::path path;
  std::string error;  // the reason, when `failed`
};

// The folder that holds the lock file and the raise socket, and whether it is
// the shared /tmp (then names carry the user id).
struct InstanceFolder {
  std::filesystem::path folder;
  bool shared = false;
};
InstanceFolder instanceFolder();

// "<bundleID>.instance.lock" in the runtime folder, or
// "<bundleID>.<uid>.instance.lock" in /tmp.
std::filesystem::path instanceLockPath(std::string_view bundleID, const InstanceFolder& where = instanceFolder());

// Tries the lock once. On success the descriptor stays open until the process
// ends (a second call from the same process answers heldElsewhere).
InstanceLockResult acquireInstanceLock(const std::filesystem::path& lockFile);

}  // namespace tessary::platform
