#include "App/Models/SupersededFolders.h"

#include <string>

namespace tessary::models {

namespace fs = std::filesystem;

std::vector<fs::path> supersededModelFolders() {
  const auto& environment = modelsEnvironment();
  return environment.supersededFolders ? environment.supersededFolders() : std::vector<fs::path>{};
}

std::vector<fs::path> existingFolders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> existing;
  for (const auto& folder : folders) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder, error))) existing.push_back(folder);
  }
  return existing;
}

std::int64_t folderSize(const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) return 0;
  std::int64_t total = 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code entryError;
    if (it->is_symlink(entryError) || entryError) continue;
    if (!it->is_regular_file(entryError) || entryError) continue;
    const auto size = it->file_size(entryError);
    if (!entryError) total += static_cast<std::int64_t>(size);
  }
  return total;
}

namespace {

// The path with every symbolic link resolved as far as it exists.
std::string resolved(const fs::path& path) {
  std::error_code error;
  auto canonical = fs::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  auto text = canonical.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::int64_t removeSuperseded(const Roots& roots, const std::vector<fs::path>& candidates) {
  if (!status(roots).missingRequirements().empty()) return 0;
  std::vector<std::string> protectedPaths;
  Roots withoutDraft = roots;
  withoutDraft.legacyDraft.reset();
  const auto model = readiness(Asset::languageModel(), withoutDraft);
  if (const auto* ready = model.as<AssetReadiness::Ready>()) protectedPaths.push_back(resolved(ready->directory));
  if (roots.legacyModel) protectedPaths.push_back(resolved(*roots.legacyModel));
  protectedPaths.push_back(resolved(roots.speechModels));

  std::int64_t freed = 0;
  for (const auto& candidate : existingFolders(candidates)) {
    std::error_code error;
    const bool isLink = fs::is_symlink(fs::symlink_status(candidate, error));
    // A link is judged by where it leads and by where it stands.
    std::vector<std::string> paths{resolved(candidate)};
    if (isLink) paths.push_back(resolved(candidate.parent_path()) + "/" + candidate.filename().string());
    bool inUse = false;
    for (const auto& path : paths)
      for (const auto& protectedPath : protectedPaths)
        inUse = inUse || path == protectedPath || startsWithFolder(protectedPath, path) ||
                startsWithFolder(path, protectedPath);
    if (inUse) continue;
    if (isLink) {
      fs::remove(candidate, error);  // the link alone; it frees nothing
      continue;
    }
    const auto size = folderSize(candidate);
    fs::remove_all(candidate, error);
    if (!error) freed += size;
  }
  return freed;
}

}  // namespace tessary::models
