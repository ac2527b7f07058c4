#include "Transcription/Toolkit/PocketSphinxModels.h"

#include <algorithm>
#include <system_error>

#include "Core/Text/Text.h"

namespace tessary::speechkit {

namespace fs = std::filesystem;

namespace {

bool isNonEmptyFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(path, error))) return false;
  const auto size = fs::file_size(path, error);
  return !error && size > 0;
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

std::vector<std::string> folderNames(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (isDirectory(it->path())) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<fs::path> PocketSphinxModels::folderFor(std::string_view languageCode) const {
  std::string code = text::lowercased(text::trimmingWhitespaceAndNewlines(languageCode));
  std::replace(code.begin(), code.end(), '_', '-');
  if (code.empty() || code == "auto") code = "en-us";
  if (code.find('/') == std::string::npos && code != "." && code != ".." &&
      isDirectory(modelsFolder_ / code)) {
    return modelsFolder_ / code;
  }
  const std::string language = code.substr(0, code.find('-'));
  if (language.empty()) return std::nullopt;
  if (language == "en" && isDirectory(modelsFolder_ / "en-us")) return modelsFolder_ / "en-us";
  for (const std::string& name : folderNames(modelsFolder_)) {
    if (name == language || name.starts_with(language + "-")) return modelsFolder_ / name;
  }
  return std::nullopt;
}

AssetReadiness PocketSphinxModels::folderReadiness(const fs::path& folder) {
  if (!isDirectory(folder)) return AssetReadiness::missing();
  const std::string name = folder.filename().string();
  std::vector<std::string> missing;
  for (const char* file : {"mdef", "means", "variances", "transition_matrices"}) {
    if (!isNonEmptyFile(folder / name / file)) missing.push_back(name + "/" + file);
  }
  for (const std::string& file : {name + ".lm.bin", "cmudict-" + name + ".dict"}) {
    if (!isNonEmptyFile(folder / file)) missing.push_back(file);
  }
  if (missing.empty()) return AssetReadiness::ready(folder);
  return AssetReadiness::partial(std::move(missing));
}

AssetReadiness PocketSphinxModels::readiness(std::string_view languageCode) const {
  const auto folder = folderFor(languageCode);
  if (!folder) return AssetReadiness::missing();
  return folderReadiness(*folder);
}

std::vector<fs::path> PocketSphinxModels::readyFolders() const {
  std::vector<fs::path> folders;
  for (const std::string& name : folderNames(modelsFolder_)) {
    if (folderReadiness(modelsFolder_ / name).isReady()) folders.push_back(modelsFolder_ / name);
  }
  return folders;
}

std::shared_ptr<PocketSphinxDecoder> PocketSphinxDecoderPool::borrow(const fs::path& folder) {
  std::unique_ptr<PocketSphinxDecoder> decoder;
  {
    std::lock_guard lock(mutex_);
    auto& idle = idle_[folder];
    if (!idle.empty()) {
      decoder = std::move(idle.back());
      idle.pop_back();
    }
  }
  if (!decoder) decoder = std::make_unique<PocketSphinxDecoder>(folder);
  std::weak_ptr<PocketSphinxDecoderPool> pool = weak_from_this();
  return std::shared_ptr<PocketSphinxDecoder>(decoder.release(), [pool](PocketSphinxDecoder* returned) {
    std::unique_ptr<PocketSphinxDecoder> owned(returned);
    owned->abandonUtterance();
    if (auto alive = pool.lock()) alive->giveBack(std::move(owned));
  });
}

void PocketSphinxDecoderPool::giveBack(std::unique_ptr<PocketSphinxDecoder> decoder) {
  std::lock_guard lock(mutex_);
  idle_[decoder->modelFolder()].push_back(std::move(decoder));
}

}  // namespace tessary::speechkit
