#include "App/Models/SupersededFolders.h"

#include "ModelsTestEnvironment.h"

#include <gtest/gtest.h>

namespace tessary::models {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& file, std::size_t count) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << std::string(count, 'x');
}

TEST(SupersededFolders, SizesCountFilesButNotLinks) {
  testing::ModelRoots roots;
  const auto folder = roots.root() / "old";
  writeBytes(folder / "a.bin", 1000);
  writeBytes(roots.root() / "elsewhere.bin", 5000);
  fs::create_symlink(roots.root() / "elsewhere.bin", folder / "link.bin");
  EXPECT_EQ(folderSize(folder), 1000);
  EXPECT_EQ(folderSize(roots.root() / "absent"), 0);
  EXPECT_EQ(existingFolders({roots.root() / "absent", folder}), std::vector<fs::path>{folder});
}

TEST(SupersededFolders, RemovesOnlyWhenEverythingIsReadyAndNeverAFolderInUse) {
  testing::ModelRoots roots;
  const auto& r = roots.root();
  const auto mlx = r / "mlx-model";
  const auto sibling = r / "speech-old";  // shares the prefix "speech" without a boundary
  writeBytes(mlx / "weights", 2000);
  writeBytes(sibling / "weights", 300);
  writeBytes(r / "legacy-model" / "inner" / "w", 10);
  const std::vector<fs::path> candidates{mlx,        sibling,      roots.folder(Asset::languageModel()),
                                         r / "speech", r,          r / "legacy-model" / "inner",
                                         r / "absent"};
  roots.makeReady(Asset::languageModel());
  EXPECT_EQ(removeSuperseded(defaultRoots(), candidates), 0);  // not everything is ready
  EXPECT_TRUE(fs::exists(mlx));

  roots.makeAllReady();
  EXPECT_EQ(removeSuperseded(defaultRoots(), candidates), 2300);
  EXPECT_FALSE(fs::exists(mlx));
  EXPECT_FALSE(fs::exists(sibling));
  EXPECT_TRUE(fs::exists(roots.folder(Asset::languageModel()) / "complete"));
  EXPECT_TRUE(fs::exists(r / "speech"));
  EXPECT_TRUE(fs::exists(r / "legacy-model" / "inner" / "w"));
}

TEST(SupersededFolders, AModelInUseReachedThroughALinkIsKept) {
  testing::ModelRoots roots;
  roots.makeAllReady();
  const auto& r = roots.root();
  // An old folder name that now links to the model in use.
  fs::create_directory_symlink(roots.folder(Asset::languageModel()), r / "hub" / "models--old-mlx");
  // A link to an unrelated old folder is removed as a link; its target stays.
  writeBytes(r / "unrelated" / "w", 100);
  fs::create_directory_symlink(r / "unrelated", r / "old-draft");
  EXPECT_EQ(removeSuperseded(defaultRoots(), {r / "hub" / "models--old-mlx", r / "old-draft"}), 0);
  EXPECT_TRUE(fs::exists(roots.folder(Asset::languageModel()) / "complete"));
  EXPECT_TRUE(fs::is_symlink(r / "hub" / "models--old-mlx"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(r / "old-draft")));
  EXPECT_TRUE(fs::exists(r / "unrelated" / "w"));
}

}  // namespace
}  // namespace tessary::models
