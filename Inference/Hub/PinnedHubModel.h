// A model pinned to one commit of a hub repository, with the exact size of
// each of its files; readiness is judged from the files on disk alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/AssetReadiness.h"

namespace tessary::inference {

struct PinnedHubModel {
  std::string repo;      // "owner/name"
  std::string revision;  // 40 hexadecimal digits
  std::map<std::string, std::int64_t> requiredFiles;

  static const PinnedHubModel& gemmaE4BLiteRT();
  static const std::string& gemmaE4BLiteRTFile();
  static const PinnedHubModel& gemmaE4B();
  static const PinnedHubModel& gemmaDrafter();

  // "models--owner--name": the repository's folder name in the hub cache.
  std::string cacheFolderName() const;
  // "models--owner--name" under the hub cache root.
  std::filesystem::path repositoryFolder(const std::filesystem::path& hubCacheRoot) const;
  // ".../models--owner--name/snapshots/<revision>".
  std::filesystem::path snapshotFolder(const std::filesystem::path& hubCacheRoot) const;
  std::filesystem::path snapshotDirectory(const std::filesystem::path& hubCacheRoot) const {
    return snapshotFolder(hubCacheRoot);
  }
  // ".../models--owner--name/blobs".
  std::filesystem::path blobsDirectory(const std::filesystem::path& hubCacheRoot) const;

  // True for a 40-digit hexadecimal commit id; false for a branch or tag name.
  bool isPinnedToCommit() const;

  // `ready` with the folder holding every required file at its pinned size
  // (the legacy folder first, then the pinned snapshot), else partial or missing.
  AssetReadiness readiness(const std::filesystem::path& hubCacheRoot,
                           const std::optional<std::filesystem::path>& legacyDirectory) const;
  // Missing or wrongly sized required files in `folder`, in ascending order of
  // name; empty when complete.
  std::vector<std::string> problems(const std::filesystem::path& folder) const;

  bool operator==(const PinnedHubModel&) const = default;
};

}  // namespace tessary::inference
