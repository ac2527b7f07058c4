// The folders of the superseded model layout: which exist, how large they
// are, and their removal once the current models are in place, never
// touching a folder that holds, contains or lies inside a model in use.
// Paths are compared after resolving symbolic links, so a model in use
// reached through a link is still protected; a candidate that is itself a
// link is removed as a link, never followed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "App/Models/OfflineAssetInventory.h"

namespace tessary::models {

std::vector<std::filesystem::path> supersededModelFolders();
std::vector<std::filesystem::path> existingFolders(const std::vector<std::filesystem::path>& folders);
std::int64_t folderSize(const std::filesystem::path& folder);
std::int64_t removeSuperseded(const Roots& roots, const std::vector<std::filesystem::path>& candidates);

}  // namespace tessary::models
