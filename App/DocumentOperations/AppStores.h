// The index database and markdown vault the whole process shares, the
// document store handed to the pipelines, and the throwaway library of
// "--scratch-vault".
#pragma once

#include <filesystem>
#include <memory>

#include "App/DocumentOperations/LiveDocumentStore.h"

namespace tessary {
class IndexDatabase;
class MarkdownStore;
}  // namespace tessary

namespace tessary::docops::AppStores {

// Created on first use (the default index file; a vault that follows
// `MarkdownStore::storageRoot()`), exactly once even when first used from two threads.
std::shared_ptr<IndexDatabase> index();
std::shared_ptr<MarkdownStore> markdown();

// A new store object over the shared services.
std::shared_ptr<LiveDocumentStore> documentStore();

// Points the library at `folder`: the vault is the folder, the index
// "index.sqlite" in it, the support folder "support" in it. A folder inside
// the real data folder ends the process with status 2, creating nothing.
void useScratchVault(const std::filesystem::path& folder);

// The checks and set-up of `useScratchVault` without ending the process:
// false (nothing created) for a folder inside the real data folder.
bool setUpScratchVault(const std::filesystem::path& folder);

}  // namespace tessary::docops::AppStores
