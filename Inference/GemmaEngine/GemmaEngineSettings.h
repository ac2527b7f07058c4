// Where the live Gemma engine finds its model and caches, how large a context
// it loads, and its switches. The process-wide values are read once from the
// environment and the data root; tests build their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "Inference/Hub/PinnedHubModel.h"
#include "Inference/Hub/SharedDownload.h"

namespace tessary::inference {

// Fetches the pinned snapshot of `model` into the hub cache and returns its
// snapshot folder; throws the download's error.
using PinnedModelDownloader = std::function<std::filesystem::path(const PinnedHubModel& model,
                                                            const std::filesystem::path& hubCacheRoot,
                                                            const DownloadProgress& progress)>;

// The memory footprint of the process in MiB; none when it cannot be read.
using FootprintReader = std::function<std::optional<double>()>;

struct ContextSizes {
  std::int64_t full = 16384;
  std::int64_t dictation = 4096;

  // The sizes for a "TESSARY_LLM_CONTEXT" value: a whole decimal number
  // (optional sign, digits only) of at least 2048 replaces both; anything
  // else keeps the defaults.
  static ContextSizes forOverride(std::optional<std::string_view> value);
  // Read once per process.
  static const ContextSizes& process();
};

struct GemmaEngineSettings {
  std::filesystem::path hubCacheRoot;
  std::filesystem::path modelDirectory;         // the legacy model folder
  std::filesystem::path runtimeCacheDirectory;  // the runtime's compiled caches
  ContextSizes context;
  bool noSpare = false;  // "TESSARY_LLM_NO_SPARE" is "1"
  bool debug = false;    // "TESSARY_LLM_DEBUG" is "1"
  PinnedModelDownloader downloader;
  FootprintReader footprintMB;

  // The given folders, the process-wide context sizes and switches, the real
  // footprint, and the hub client as the downloader.
  static GemmaEngineSettings forFolders(const std::filesystem::path& hubCacheRoot,
                                        const std::filesystem::path& dataRoot,
                                        const std::filesystem::path& runtimeCacheDirectory);
  // The hub client's default cache, the production data root and the user's
  // cache folder.
  static GemmaEngineSettings production();
};

// An environment switch is on only when its value is exactly "1".
bool isSwitchOn(std::optional<std::string_view> value);

// Downloads a pin's files at its pinned revision with the hub client.
PinnedModelDownloader hubModelDownloader();

namespace gemma_paths {
// The legacy model folder under a data root: "models/gemma-4-E4B-it-litert-lm".
std::filesystem::path modelDirectory(const std::filesystem::path& dataRoot);
// "Tessary/LiteRT" under $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path runtimeCacheDirectory();
}  // namespace gemma_paths

}  // namespace tessary::inference
