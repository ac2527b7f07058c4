#include "Gemma4/Download/Gemma4ModelCache.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace tessary::gemma4 {
namespace {

std::mutex gCustomMutex;
std::optional<std::filesystem::path> gCustomModelsDirectory;

std::vector<std::string> idParts(std::string_view modelId) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= modelId.size()) {
    const auto slash = modelId.find('/', start);
    const auto end = slash == std::string_view::npos ? modelId.size() : slash;
    if (end > start) parts.emplace_back(modelId.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::filesystem::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::optional<std::filesystem::path> Gemma4ModelCache::customModelsDirectory() {
  std::lock_guard guard(gCustomMutex);
  return gCustomModelsDirectory;
}

void Gemma4ModelCache::setCustomModelsDirectory(std::optional<std::filesystem::path> folder) {
  std::lock_guard guard(gCustomMutex);
  gCustomModelsDirectory = std::move(folder);
}

std::filesystem::path Gemma4ModelCache::modelsDirectory() {
  if (auto custom = customModelsDirectory()) return *custom;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is invalid and is ignored, as XDG tools do.
  if (cache && *cache && std::filesystem::path(cache).is_absolute()) return std::filesystem::path(cache) / "models";
  return homeDirectory() / ".cache" / "models";
}

std::optional<std::filesystem::path> Gemma4ModelCache::modelFolder(std::string_view modelId) {
  auto folder = modelsDirectory();
  for (const auto& part : idParts(modelId)) {
    if (part == "." || part == ".." || part.find('\0') != std::string::npos) return std::nullopt;
    folder /= part;
  }
  return folder;
}

std::filesystem::path Gemma4ModelCache::hubSnapshotsFolder(std::string_view modelId) {
  std::string converted;
  for (char c : modelId) converted += c == '/' ? std::string("--") : std::string(1, c);
  return homeDirectory() / ".cache" / "huggingface" / "hub" / ("models--" + converted) / "snapshots";
}

std::vector<std::filesystem::path> Gemma4ModelCache::candidateDirectories(std::string_view modelId) {
  const auto own = modelFolder(modelId);
  if (!own) return {};
  std::vector<std::filesystem::path> candidates{*own};
  std::error_code error;
  std::optional<std::filesystem::path> last;
  for (std::filesystem::directory_iterator it(hubSnapshotsFolder(modelId), error), end; !error && it != end;
       it.increment(error))
    last = it->path();
  if (!error && last) candidates.push_back(*last);
  return candidates;
}

bool Gemma4ModelCache::isModelDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(folder / "config.json", error)) return false;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().ends_with(".safetensors")) return true;
  return false;
}

std::optional<std::filesystem::path> Gemma4ModelCache::localPath(std::string_view modelId) {
  for (const auto& candidate : candidateDirectories(modelId))
    if (isModelDirectory(candidate)) return candidate;
  return std::nullopt;
}

std::optional<std::filesystem::path> Gemma4ModelCache::localPath(Gemma4Model model) {
  return localPath(catalogue::rawValue(model));
}

bool Gemma4ModelCache::isDownloaded(std::string_view modelId) { return localPath(modelId).has_value(); }
bool Gemma4ModelCache::isDownloaded(Gemma4Model model) { return isDownloaded(catalogue::rawValue(model)); }

std::optional<std::int64_t> Gemma4ModelCache::diskSize(Gemma4Model model) {
  const auto folder = localPath(model);
  if (!folder) return std::nullopt;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(*folder, error);
  if (error) return std::nullopt;
  std::int64_t total = 0;
  for (std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code sizeError;
    if (!it->is_regular_file(sizeError)) continue;
    const auto size = it->file_size(sizeError);
    if (!sizeError) total += static_cast<std::int64_t>(size);
  }
  return total > 0 ? std::optional<std::int64_t>(total) : std::nullopt;
}

}  // namespace tessary::gemma4
