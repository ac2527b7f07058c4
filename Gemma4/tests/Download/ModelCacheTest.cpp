#include <gtest/gtest.h>

#include "FakeHub.h"
#include "Gemma4/Download/Gemma4ModelCache.h"

namespace tessary::gemma4 {
namespace {

using testing::writeFile;

class ModelCacheTest : public ::testing::Test {
 protected:
  testing::FakeHub hub;
  testing::DownloadEnvironment env{hub};
};

TEST_F(ModelCacheTest, ModelDirectoryTable) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool expected;
  };
  const std::vector<Case> cases{
      {"config and weights", {"config.json", "model.safetensors"}, true},
      {"config only", {"config.json"}, false},
      {"weights only", {"model.safetensors"}, false},
      {"weights in a subfolder", {"config.json", "sub/model.safetensors"}, false},
      {"further extension", {"config.json", "model.safetensors.part"}, false},
      {"index file only", {"config.json", "model.safetensors.index.json"}, false},
  };
  for (const auto& c : cases) {
    const auto folder = env.root / c.name;
    for (const auto& file : c.files) writeFile(folder / file, "x");
    EXPECT_EQ(Gemma4ModelCache::isModelDirectory(folder), c.expected) << c.name;
  }
}

TEST_F(ModelCacheTest, ModelFolderFollowsTheCustomDirectoryAndIgnoresExtraSlashes) {
  EXPECT_EQ(Gemma4ModelCache::modelFolder("//org//name/"), env.models() / "org" / "name");
  Gemma4ModelCache::setCustomModelsDirectory(env.root / "elsewhere");
  EXPECT_EQ(Gemma4ModelCache::modelFolder("org/name"), env.root / "elsewhere" / "org" / "name");
  Gemma4ModelCache::setCustomModelsDirectory(std::nullopt);
  setenv("XDG_CACHE_HOME", (env.root / "xdg").c_str(), 1);
  EXPECT_EQ(Gemma4ModelCache::modelsDirectory(), env.root / "xdg" / "models");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(Gemma4ModelCache::modelsDirectory(), env.root / "home" / ".cache" / "models");
}

TEST_F(ModelCacheTest, IdsThatWouldLeaveTheModelsDirectoryAreAbsent) {
  writeFile(env.root / "x" / "config.json", "{}");
  writeFile(env.root / "x" / "model.safetensors", "w");
  for (const std::string& id : std::vector<std::string>{"../x", "org/../../x", "./x", std::string("a/b\0c", 5)}) {
    EXPECT_EQ(Gemma4ModelCache::modelFolder(id), std::nullopt) << id;
    EXPECT_TRUE(Gemma4ModelCache::candidateDirectories(id).empty()) << id;
    EXPECT_FALSE(Gemma4ModelCache::isDownloaded(id)) << id;
  }
}

TEST_F(ModelCacheTest, OnlyTheLastListedHubSnapshotCountsAndTheOwnFolderWins) {
  const std::string id = "mlx-community/gemma-4-e2b-it-4bit";
  EXPECT_FALSE(Gemma4ModelCache::isDownloaded(id));  // no hub cache at all
  const auto snapshots = env.hubSnapshots(id);
  std::filesystem::create_directories(snapshots / "aaa");
  std::filesystem::create_directories(snapshots / "bbb");
  std::vector<std::filesystem::path> listed;
  for (const auto& entry : std::filesystem::directory_iterator(snapshots)) listed.push_back(entry.path());
  writeFile(listed.front() / "config.json", "{}");
  writeFile(listed.front() / "m.safetensors", "w");
  EXPECT_FALSE(Gemma4ModelCache::isDownloaded(id));

  writeFile(listed.back() / "config.json", "{}");
  writeFile(listed.back() / "m.safetensors", "w");
  EXPECT_EQ(Gemma4ModelCache::localPath(Gemma4Model::e2b4bit), listed.back());

  const auto own = env.models() / "mlx-community" / "gemma-4-e2b-it-4bit";
  writeFile(own / "config.json", "");
  writeFile(own / "model.safetensors", "");
  EXPECT_EQ(Gemma4ModelCache::localPath(Gemma4Model::e2b4bit), own);
  // Every file of the copy is empty: no size rather than 0.
  EXPECT_EQ(Gemma4ModelCache::diskSize(Gemma4Model::e2b4bit), std::nullopt);
  writeFile(own / "sub" / "extra.bin", "12345");
  EXPECT_EQ(Gemma4ModelCache::diskSize(Gemma4Model::e2b4bit), 5);
}

}  // namespace
}  // namespace tessary::gemma4
