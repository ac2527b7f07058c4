// Where a complete copy of a Gemma 4 model repository lies on this machine:
// the models directory the downloader fills, or the last snapshot of the
// model hub's local cache. Never writes, never throws, never uses the
// network; what cannot be read counts as absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Catalogue/Gemma4Model.h"

namespace tessary::gemma4 {

struct Gemma4ModelCache {
  Gemma4ModelCache() = delete;

  // Set by the host before lookups start; none restores the default.
  static std::optional<std::filesystem::path> customModelsDirectory();
  static void setCustomModelsDirectory(std::optional<std::filesystem::path> folder);
  // The custom folder, else $XDG_CACHE_HOME/models (default ~/.cache/models).
  static std::filesystem::path modelsDirectory();

  // The models directory, then each part of the id between slashes (empty
  // parts dropped). None when a part is "." or ".." or holds a NUL, so an id
  // can never name a folder outside the models directory.
  static std::optional<std::filesystem::path> modelFolder(std::string_view modelId);
  // ~/.cache/huggingface/hub/models--<id with "/" as "--">/snapshots.
  static std::filesystem::path hubSnapshotsFolder(std::string_view modelId);

  // The model's folder, then the last listed hub snapshot when there is one;
  // empty for an id that is not a valid path.
  static std::vector<std::filesystem::path> candidateDirectories(std::string_view modelId);
  // A "config.json" and at least one "*.safetensors" entry directly inside.
  static bool isModelDirectory(const std::filesystem::path& folder);

  static bool isDownloaded(std::string_view modelId);
  static bool isDownloaded(Gemma4Model model);
  static std::optional<std::filesystem::path> localPath(std::string_view modelId);
  static std::optional<std::filesystem::path> localPath(Gemma4Model model);
  // The bytes of every file under the local copy; none when there is no copy
  // or it holds no bytes.
  static std::optional<std::int64_t> diskSize(Gemma4Model model);
  static std::int64_t systemRAMGB() { return catalogue::systemRAMGB(); }
};

// The home folder ($HOME, else the password database's).
std::filesystem::path homeDirectory();

}  // namespace tessary::gemma4
