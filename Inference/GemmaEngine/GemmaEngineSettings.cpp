#include "Inference/GemmaEngine/GemmaEngineSettings.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Files/DataPaths.h"
#include "Core/System/MemoryFootprint.h"
#include "Inference/Hub/HubClient.h"
#include "Inference/Hub/RepositoryID.h"

namespace tessary::inference {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSmallestContextOverride = 2048;

std::optional<std::string_view> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

ContextSizes ContextSizes::forOverride(std::optional<std::string_view> value) {
  ContextSizes sizes;
  if (!value) return sizes;
  auto number = parseWholeNumber(*value);
  if (number && *number >= kSmallestContextOverride) {
    sizes.full = *number;
    sizes.dictation = *number;
  }
  return sizes;
}

const ContextSizes& ContextSizes::process() {
  static const ContextSizes sizes = forOverride(environmentValue("TESSARY_LLM_CONTEXT"));
  return sizes;
}

bool isSwitchOn(std::optional<std::string_view> value) {
  return value && *value == "1";
}

namespace {

bool processNoSpare() {
  static const bool on = isSwitchOn(environmentValue("TESSARY_LLM_NO_SPARE"));
  return on;
}

bool processDebug() {
  static const bool on = isSwitchOn(environmentValue("TESSARY_LLM_DEBUG"));
  return on;
}

}  // namespace

namespace gemma_paths {

fs::path modelDirectory(const fs::path& dataRoot) {
  return dataRoot / "models" / "gemma-4-E4B-it-litert-lm";
}

fs::path runtimeCacheDirectory() {
  auto cacheHome = environmentValue("XDG_CACHE_HOME");
  if (cacheHome && !cacheHome->empty() && cacheHome->front() == '/') {
    return fs::path(*cacheHome) / "Tessary" / "LiteRT";
  }
  auto home = environmentValue("HOME");
  return fs::path(home && !home->empty() ? std::string(*home) : std::string("/")) / ".cache" / "Tessary" /
         "LiteRT";
}

}  // namespace gemma_paths

PinnedModelDownloader hubModelDownloader() {
  return [](const PinnedHubModel& pin, const fs::path& hubCacheRoot, const DownloadProgress& progress) {
    auto repo = RepositoryID::parse(pin.repo);
    if (!repo) throw TessaryError::unsupported("Bad model repository id " + pin.repo);
    HubClientOptions options;
    options.cacheRoot = hubCacheRoot;
    HubClient client(options);
    SnapshotRequest request;
    request.repo = *repo;
    request.revision = pin.revision;
    for (const auto& [name, size] : pin.requiredFiles) request.matching.push_back(name);
    request.localFilesOnly = false;
    request.maxConcurrentDownloads = 8;
    return client.downloadSnapshot(request, progress);
  };
}

GemmaEngineSettings GemmaEngineSettings::forFolders(const fs::path& hubCacheRoot, const fs::path& dataRoot,
                                                    const fs::path& runtimeCacheDirectory) {
  GemmaEngineSettings settings;
  settings.hubCacheRoot = hubCacheRoot;
  settings.modelDirectory = gemma_paths::modelDirectory(dataRoot);
  settings.runtimeCacheDirectory = runtimeCacheDirectory;
  settings.context = ContextSizes::process();
  settings.noSpare = processNoSpare();
  settings.debug = processDebug();
  settings.footprintMB = [] { return MemoryFootprint::currentMB(); };
  settings.downloader = hubModelDownloader();
  return settings;
}

GemmaEngineSettings GemmaEngineSettings::production() {
  return forFolders(defaultHubCacheRoot(), files::productionDataRoot(), gemma_paths::runtimeCacheDirectory());
}

}  // namespace tessary::inference
