#include "App/DocumentOperations/AppStores.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "App/Shell/Rules/SupportPaths.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Storage/MarkdownStore/MarkdownStore.h"

namespace tessary::docops::AppStores {
namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<IndexDatabase> index;
  std::shared_ptr<MarkdownStore> markdown;
};

Shared& shared() {
  static Shared stores;
  return stores;
}

}  // namespace

std::shared_ptr<IndexDatabase> index() {
  auto& stores = shared();
  std::lock_guard lock(stores.mutex);
  if (!stores.index) stores.index = std::make_shared<IndexDatabase>();
  return stores.index;
}

std::shared_ptr<MarkdownStore> markdown() {
  auto& stores = shared();
  std::lock_guard lock(stores.mutex);
  if (!stores.markdown) stores.markdown = std::make_shared<MarkdownStore>();
  return stores.markdown;
}

std::shared_ptr<LiveDocumentStore> documentStore() {
  return std::make_shared<LiveDocumentStore>(index(), markdown());
}

bool setUpScratchVault(const std::filesystem::path& folder) {
  if (MarkdownStore::isInsideProductionUserData(folder)) return false;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  shell::setSupportDirectoryOverride(folder / "support");
  auto& stores = shared();
  {
    std::lock_guard lock(stores.mutex);
    stores.index = std::make_shared<IndexDatabase>(folder / "index.sqlite");
    stores.markdown = std::make_shared<MarkdownStore>(folder);
  }
  MarkdownStore::setStorageRoot(folder);
  return true;
}

void useScratchVault(const std::filesystem::path& folder) {
  if (!setUpScratchVault(folder)) {
    std::fputs("✗ --scratch-vault refuses a path inside the real Tessary data directory.\n", stderr);
    std::exit(2);
  }
  std::fputs(("▸ scratch vault: " + folder.string() + "\n").c_str(), stderr);
}

}  // namespace tessary::docops::AppStores
