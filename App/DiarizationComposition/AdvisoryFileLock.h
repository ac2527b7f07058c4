// An exclusive advisory lock (flock) on a small lock file, held for the
// object's lifetime. Every process that rewrites a shared side file takes it
// around its read-modify-write, so a headless verb and the running app never
// lose each other's changes. The lock file itself holds nothing and is left
// in place.
#pragma once

#include <filesystem>

namespace tessary::speakers {

class AdvisoryFileLock {
 public:
  // Creates the lock file when missing and waits until the lock is granted.
  // Throws std::filesystem::filesystem_error when the file cannot be opened
  // or locked.
  explicit AdvisoryFileLock(const std::filesystem::path& lockFile);
  ~AdvisoryFileLock();
  AdvisoryFileLock(const AdvisoryFileLock&) = delete;
  AdvisoryFileLock& operator=(const AdvisoryFileLock&) = delete;

  // Whether another open file description holds the lock on `lockFile` right
  // now (a missing file is unlocked). For checks and tests; never waits.
  static bool isHeldElsewhere(const std::filesystem::path& lockFile);

 private:
  int fd_ = -1;
};

}  // namespace tessary::speakers
