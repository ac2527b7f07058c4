#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Core/tests/Files/TemporaryFolder.h"
#include "Inference/Hub/PinnedHubModel.h"

namespace tessary::inference {
namespace {

namespace fs = std::filesystem;

// Files at their pinned sizes without writing gigabytes: sparse files.
void makeFile(const fs::path& path, std::int64_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path).close();
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

void fill(const fs::path& folder, const PinnedHubModel& pin) {
  for (const auto& [name, size] : pin.requiredFiles) makeFile(folder / name, size);
}

TEST(PinnedHubModel, PinsAndCacheLayout) {
  const PinnedHubModel& litert = PinnedHubModel::gemmaE4BLiteRT();
  EXPECT_EQ(litert.repo, "litert-community/gemma-4-E4B-it-litert-lm");
  EXPECT_EQ(litert.revision, "f254b5ba6e36f7d89cc7892e268e9877bc20f0a0");
  EXPECT_EQ(litert.requiredFiles,
            (std::map<std::string, std::int64_t>{{"gemma-4-E4B-it.litertlm", 3659530240}}));
  EXPECT_EQ(PinnedHubModel::gemmaE4BLiteRTFile(), "gemma-4-E4B-it.litertlm");

  const PinnedHubModel& e4b = PinnedHubModel::gemmaE4B();
  EXPECT_EQ(e4b.revision, "0f35c6f6d386f7f74e628bd7c6526ce531212300");
  EXPECT_EQ(e4b.requiredFiles.size(), 9u);
  EXPECT_EQ(e4b.requiredFiles.at("model-00001-of-00002.safetensors"), 4249502053);
  EXPECT_EQ(e4b.requiredFiles.at("tokenizer.json"), 32169626);
  EXPECT_EQ(e4b.cacheFolderName(), "models--mlx-community--gemma-4-E4B-it-qat-4bit");
  EXPECT_EQ(e4b.snapshotDirectory("/c"),
            fs::path("/c/models--mlx-community--gemma-4-E4B-it-qat-4bit/snapshots/"
                     "0f35c6f6d386f7f74e628bd7c6526ce531212300"));
  EXPECT_EQ(e4b.blobsDirectory("/c"), fs::path("/c/models--mlx-community--gemma-4-E4B-it-qat-4bit/blobs"));

  const PinnedHubModel& drafter = PinnedHubModel::gemmaDrafter();
  EXPECT_EQ(drafter.repo, "mlx-community/gemma-4-E4B-it-qat-assistant-4bit");
  EXPECT_EQ(drafter.requiredFiles.size(), 6u);
  EXPECT_EQ(drafter.requiredFiles.at("model.safetensors"), 45233323);
  EXPECT_NE(drafter, e4b);
  EXPECT_EQ(&PinnedHubModel::gemmaE4B(), &e4b);  // built once
}

TEST(PinnedHubModel, PinnedToCommitOnlyForFortyHexDigits) {
  const struct {
    std::string revision;
    bool pinned;
  } cases[] = {
      {"f254b5ba6e36f7d89cc7892e268e9877bc20f0a0", true},
      {"F254B5BA6E36F7D89CC7892E268E9877BC20F0A0", true},
      {"main", false},
      {std::string(39, 'a'), false},
      {std::string(41, 'a'), false},
      {std::string(39, 'a') + "g", false},
      {"", false},
  };
  for (const auto& c : cases) {
    PinnedHubModel pin{"o/n", c.revision, {}};
    EXPECT_EQ(pin.isPinnedToCommit(), c.pinned) << c.revision;
  }
}

class PinnedHubModelFiles : public ::testing::Test {
 protected:
  files::testing::TemporaryFolder temp;
  fs::path root = temp / "hub";
  fs::path legacy = temp / "legacy";
};

TEST_F(PinnedHubModelFiles, ProblemsNameWrongFilesInOrderFollowingLinks) {
  const PinnedHubModel& pin = PinnedHubModel::gemmaE4B();
  const fs::path folder = temp / "model";
  fill(folder, pin);
  EXPECT_TRUE(pin.problems(folder).empty());

  // A link to a blob of the pinned size counts; one byte short does not.
  const fs::path blobs = temp / "blobs";
  makeFile(blobs / "good", pin.requiredFiles.at("config.json"));
  makeFile(blobs / "short", pin.requiredFiles.at("tokenizer.json") - 1);
  fs::remove(folder / "config.json");
  fs::create_symlink(blobs / "good", folder / "config.json");
  fs::remove(folder / "tokenizer.json");
  fs::create_symlink(blobs / "short", folder / "tokenizer.json");
  // A dangling link, a folder in a file's place, and a missing file.
  fs::remove(folder / "processor_config.json");
  fs::create_symlink(temp / "nowhere", folder / "processor_config.json");
  fs::remove(folder / "chat_template.jinja");
  fs::create_directory(folder / "chat_template.jinja");
  fs::remove(folder / "generation_config.json");

  EXPECT_EQ(pin.problems(folder), (std::vector<std::string>{"chat_template.jinja", "generation_config.json",
                                                            "processor_config.json", "tokenizer.json"}));
  EXPECT_EQ(pin.problems(temp / "absent").size(), pin.requiredFiles.size());
}

TEST_F(PinnedHubModelFiles, ReadinessPrefersLegacyThenSnapshot) {
  const PinnedHubModel& pin = PinnedHubModel::gemmaE4B();
  const fs::path snapshot = pin.snapshotFolder(root);
  EXPECT_EQ(pin.readiness(root, std::nullopt), AssetReadiness::missing());
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::missing());

  fill(snapshot, pin);
  EXPECT_EQ(pin.readiness(root, std::nullopt), AssetReadiness::ready(snapshot));
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::ready(snapshot));
  fill(legacy, pin);
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::ready(legacy));
}

TEST_F(PinnedHubModelFiles, PartialCarriesTheSnapshotsProblems) {
  const PinnedHubModel& pin = PinnedHubModel::gemmaE4B();
  const fs::path snapshot = pin.snapshotFolder(root);
  makeFile(snapshot / "config.json", pin.requiredFiles.at("config.json"));
  EXPECT_EQ(pin.readiness(root, std::nullopt),
            AssetReadiness::partial({"chat_template.jinja", "generation_config.json",
                                     "model-00001-of-00002.safetensors", "model-00002-of-00002.safetensors",
                                     "model.safetensors.index.json", "processor_config.json",
                                     "tokenizer.json", "tokenizer_config.json"}));

  // An incomplete legacy folder with "config.json" makes it partial, but the
  // names still come from the snapshot.
  fs::remove(snapshot / "config.json");
  fs::create_directories(legacy / "config.json");  // any kind of item
  makeFile(legacy / "tokenizer.json", pin.requiredFiles.at("tokenizer.json"));
  auto readiness = pin.readiness(root, legacy);
  ASSERT_TRUE(readiness.isPartial());
  EXPECT_EQ(readiness.as<AssetReadiness::Partial>()->missing.size(), pin.requiredFiles.size());
}

TEST_F(PinnedHubModelFiles, SingleFilePinIsPartialOnlyWhileADownloadIsUnderWay) {
  const PinnedHubModel& pin = PinnedHubModel::gemmaE4BLiteRT();
  fs::create_directories(pin.snapshotFolder(root));
  fs::create_directories(pin.blobsDirectory(root));
  makeFile(pin.blobsDirectory(root) / "0123abcd", 10);
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::missing());

  makeFile(pin.blobsDirectory(root) / "0123abcd.incomplete", 10);
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::partial({"gemma-4-E4B-it.litertlm"}));

  fs::remove(pin.blobsDirectory(root) / "0123abcd.incomplete");
  makeFile(legacy / "config.json", 0);
  EXPECT_EQ(pin.readiness(root, legacy), AssetReadiness::partial({"gemma-4-E4B-it.litertlm"}));
}

}  // namespace
}  // namespace tessary::inference
