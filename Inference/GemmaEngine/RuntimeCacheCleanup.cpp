#include "Inference/GemmaEngine/RuntimeCacheCleanup.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>
#include <vector>

namespace tessary::inference {

namespace fs = std::filesystem;

std::optional<std::string> runtimeCacheKey(const fs::path& modelFile) {
  struct stat status {};
  if (::stat(modelFile.c_str(), &status) != 0) return std::nullopt;
  return modelFile.filename().string() + "_" +
         std::to_string(static_cast<std::int64_t>(status.st_mtim.tv_sec)) + "_" +
         std::to_string(static_cast<std::int64_t>(status.st_size));
}

RuntimeCacheCleanup removeStaleRuntimeCaches(const fs::path& modelFile, const fs::path& cacheFolder) {
  RuntimeCacheCleanup cleanup;
  auto key = runtimeCacheKey(modelFile);
  if (!key) return cleanup;

  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(cacheFolder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  bool hasCurrent = false;
  for (const auto& entry : entries) {
    if (entry.filename().string().starts_with(*key)) hasCurrent = true;
  }
  if (!hasCurrent) return cleanup;

  for (const auto& entry : entries) {
    const std::string name = entry.filename().string();
    if (name.starts_with(*key) || !name.ends_with(".bin")) continue;
    std::error_code sizeError;
    auto size = fs::file_size(entry, sizeError);
    std::error_code removeError;
    if (!fs::remove(entry, removeError) || removeError) continue;
    ++cleanup.removedFiles;
    if (!sizeError) cleanup.removedBytes += static_cast<std::int64_t>(size);
  }
  return cleanup;
}

std::string describe(const RuntimeCacheCleanup& cleanup) {
  char line[128];
  std::snprintf(line, sizeof line, "removed %d GPU cache files of an earlier model file (%.1f GB)",
                cleanup.removedFiles, static_cast<double>(cleanup.removedBytes) / 1e9);
  return line;
}

}  // namespace tessary::inference
