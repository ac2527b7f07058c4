// The file side of deleting all data: which paths may be erased (inside the
// support folder or the vault, never the downloaded models), removing one
// item without following links inside folders, the marker that tells the
// next start an erase did not finish, and the WAL checkpoint that makes a
// compacted index really drop deleted text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Files/FaultHook.h"

namespace tessary::app {

struct ErasureGuard {
  std::vector<std::string> roots;  // resolved paths; a root itself is never erased
  std::string models;              // resolved; never erased
};

ErasureGuard erasureGuard(const std::filesystem::path& supportDirectory, const std::filesystem::path& vaultRoot);

// Whether `item` (resolved) lies strictly inside a root and not in the models folder.
bool isInsideLibrary(const std::filesystem::path& item, const ErasureGuard& guard);

// Removes the file or folder at `item`; a missing item counts as gone. On a
// refusal or failure the label goes into `failures` and false comes back.
// Links inside a folder are removed as links. `hook` is called with "remove"
// and the path before each removal.
bool eraseLibraryItem(const std::filesystem::path& item, std::string_view label, const ErasureGuard& guard,
                      std::vector<std::string>& failures, const files::FaultHook& hook = {});

// "PRAGMA wal_checkpoint(TRUNCATE)" on the database file: true only when the
// checkpoint ran to the end (not busy) and the -wal file was emptied.
bool checkpointIndexLog(const std::filesystem::path& databaseFile);

// The marker written before an erase touches the index and removed when it returns.
inline constexpr std::string_view kEraseMarker = "delete_all_in_progress";
inline constexpr std::string_view kEraseUnfinished =
    "Deleting all your data didn’t finish, so some of it may still be on this computer. Choose “Delete all my "
    "data” again to finish.";

}  // namespace tessary::app
