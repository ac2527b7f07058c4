// The process-wide roots of the vault and the guard that keeps a test process
// out of the production data.
#include <mutex>
#include <string>

#include "Core/Files/DataPaths.h"
#include "Core/Files/TestProcessGuard.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary {
namespace fs = std::filesystem;

namespace {

// Set once by the application before the stores are used, but read by every
// store on every operation, so it sits behind a lock all the same.
struct StorageRootSetting {
  std::mutex mutex;
  std::optional<fs::path> root;  // none: the production root
};

StorageRootSetting& storageRootSetting() {
  static StorageRootSetting setting;
  return setting;
}

}  // namespace

const fs::path& MarkdownStore::productionRoot() {
  return files::productionDataRoot();
}

fs::path MarkdownStore::storageRoot() {
  auto& setting = storageRootSetting();
  std::lock_guard lock(setting.mutex);
  return setting.root ? *setting.root : productionRoot();
}

void MarkdownStore::setStorageRoot(fs::path root) {
  auto& setting = storageRootSetting();
  std::lock_guard lock(setting.mutex);
  setting.root = std::move(root);
}

bool MarkdownStore::isInsideProductionUserData(const fs::path& path) {
  return files::isInsideProductionUserData(path);
}

fs::path MarkdownStore::root() const {
  if (rootOverride_) {
    if (files::isTestProcess()) {
      files::guardAgainstProductionData(
          *rootOverride_, "markdown",
          "A test passed a PRODUCTION path as MarkdownStore(root:) (" + rootOverride_->string() + ").");
    }
    return *rootOverride_;
  }
  fs::path shared = storageRoot();
  if (files::isTestProcess()) {
    files::guardAgainstProductionData(shared, "markdown",
                                      "A test tried to write inside the PRODUCTION Tessary directory (" +
                                          shared.string() +
                                          "). Use AppStores.withTemporaryVault { } or MarkdownStore(root:).");
  }
  return shared;
}

}  // namespace tessary
