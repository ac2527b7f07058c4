#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "Inference/GemmaEngine/RuntimeCacheCleanup.h"

namespace tessary::inference {
namespace {

namespace fs = std::filesystem;

class RuntimeCacheCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gemma-cache-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    model = root / "model";
    cache = root / "cache";
    fs::create_directories(cache);
    write(model, 10);
  }
  void TearDown() override { fs::remove_all(root); }

  static void write(const fs::path& path, std::size_t bytes) {
    std::ofstream(path) << std::string(bytes, 'x');
  }

  fs::path root, model, cache;
};

TEST_F(RuntimeCacheCleanupTest, RemovesCachesOfEarlierModelFilesOnceTheCurrentOneHasACache) {
  auto key = runtimeCacheKey(model);
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->starts_with("model_"));
  EXPECT_TRUE(key->ends_with("_10"));
  write(cache / (*key + "_gpu.bin"), 3);
  write(cache / "model_1000_10_gpu.bin", 2000);
  write(cache / "notes.txt", 5);

  auto cleanup = removeStaleRuntimeCaches(model, cache);

  EXPECT_EQ(cleanup.removedFiles, 1);
  EXPECT_EQ(cleanup.removedBytes, 2000);
  EXPECT_TRUE(fs::exists(cache / (*key + "_gpu.bin")));
  EXPECT_FALSE(fs::exists(cache / "model_1000_10_gpu.bin"));
  EXPECT_TRUE(fs::exists(cache / "notes.txt"));
  EXPECT_EQ(describe(cleanup), "removed 1 GPU cache files of an earlier model file (0.0 GB)");
}

TEST_F(RuntimeCacheCleanupTest, LeavesTheFolderAloneUntilTheCurrentModelHasACache) {
  write(cache / "model_1000_10_gpu.bin", 5);
  EXPECT_EQ(removeStaleRuntimeCaches(model, cache).removedFiles, 0);
  EXPECT_TRUE(fs::exists(cache / "model_1000_10_gpu.bin"));
  // Without a readable model file nothing is touched either.
  EXPECT_EQ(removeStaleRuntimeCaches(root / "absent", cache).removedFiles, 0);
  EXPECT_EQ(removeStaleRuntimeCaches(model, root / "no-cache").removedFiles, 0);
}

}  // namespace
}  // namespace tessary::inference
