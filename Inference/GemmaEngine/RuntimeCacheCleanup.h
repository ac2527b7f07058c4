// The runtime writes compiled caches named after the model file it loaded
// (name, modification time, size). Once it has written one for the current
// file, caches of earlier files are dead weight and are removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessary::inference {

struct RuntimeCacheCleanup {
  int removedFiles = 0;
  std::int64_t removedBytes = 0;
};

// "<name>_<mtime seconds since 1970>_<size>"; none when the file's status
// cannot be read.
std::optional<std::string> runtimeCacheKey(const std::filesystem::path& modelFile);

// Removes every ".bin" file of `cacheFolder` whose name does not begin with
// the model file's key, but only when some name already begins with it.
// Never fails; files that cannot be removed are skipped and not counted.
RuntimeCacheCleanup removeStaleRuntimeCaches(const std::filesystem::path& modelFile,
                                             const std::filesystem::path& cacheFolder);

// "removed %d GPU cache files of an earlier model file (%.1f GB)".
std::string describe(const RuntimeCacheCleanup& cleanup);

}  // namespace tessary::inference
