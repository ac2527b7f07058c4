#include "App/AppModel/Model/LibraryErasure.h"

#include <sqlite3.h>

#include <system_error>

#include "Core/Files/PathSafety.h"
#include "Core/Log/Log.h"

namespace tessary::app {
namespace fs = std::filesystem;

namespace {

bool startsWithFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Depth first; a link (to a file or a folder) is removed itself.
void removeTree(const fs::path& path, const files::FaultHook& hook) {
  const auto status = fs::symlink_status(path);
  if (fs::is_directory(status)) {
    for (const auto& entry : fs::directory_iterator(path)) removeTree(entry.path(), hook);
  }
  files::runFaultHook(hook, "remove", path);
  fs::remove(path);
}

}  // namespace

ErasureGuard erasureGuard(const fs::path& supportDirectory, const fs::path& vaultRoot) {
  return {{files::resolvedPath(supportDirectory).string(), files::resolvedPath(vaultRoot).string()},
          files::resolvedPath(supportDirectory / "models").string()};
}

bool isInsideLibrary(const fs::path& item, const ErasureGuard& guard) {
  const std::string path = files::resolvedPath(item).string();
  if (path == guard.models || startsWithFolder(path, guard.models)) return false;
  for (const auto& root : guard.roots)
    if (startsWithFolder(path, root)) return true;
  return false;
}

bool eraseLibraryItem(const fs::path& item, std::string_view label, const ErasureGuard& guard,
                      std::vector<std::string>& failures, const files::FaultHook& hook) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(item, ec))) return true;
  if (!isInsideLibrary(item, guard)) {
    failures.push_back(std::string(label) + " (stored outside the Tessary library folder, so it was left alone)");
    log::line("[deleteAllData] " + std::string(label) + " refused — " + item.string() + " is outside the library");
    return false;
  }
  try {
    removeTree(item, hook);
    return true;
  } catch (const std::exception& error) {
    failures.emplace_back(label);
    log::line("[deleteAllData] " + std::string(label) + " not removed: " + error.what());
    return false;
  }
}

bool checkpointIndexLog(const fs::path& databaseFile) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* statement = nullptr;
  bool done = false;
  if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    done = sqlite3_column_int(statement, 0) == 0;  // 1 when a reader or writer kept it from finishing
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return done;
}

}  // namespace tessary::app
