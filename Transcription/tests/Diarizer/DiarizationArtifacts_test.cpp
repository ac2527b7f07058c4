#include "Transcription/Diarizer/DiarizationArtifacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary::DiarizationArtifacts {
namespace {

namespace fs = std::filesystem;
using files::testing::TemporaryFolder;

class DiarizationArtifactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& bundle : defaultArtifacts()) {
      write(bundle + "/model.mil", "program of " + bundle);
      write(bundle + "/weights/weight.bin", "weights of " + bundle);
    }
  }

  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((root_ / relative).parent_path());
    files::writeFileAtomically(root_ / relative, bytes);
  }

  template <class F>
  auto inRoot(const fs::path& root, F&& body) const {
    return rootOverride().withValue(root, std::forward<F>(body));
  }
  template <class F>
  auto inRoot(F&& body) const {
    return inRoot(root_.path(), std::forward<F>(body));
  }

  TemporaryFolder root_;
};

TEST_F(DiarizationArtifactsTest, IdentityIsStableAndIgnoresWhereTheFolderLies) {
  const auto first = inRoot([] { return identity(); });
  ASSERT_TRUE(first);
  EXPECT_THAT(*first, ::testing::MatchesRegex("community-1\\.v1\\+[0-9a-f]{16}"));
  EXPECT_EQ(first->size(), 31u);
  EXPECT_EQ(inRoot([] { return identity(); }), first);

  TemporaryFolder elsewhere;
  fs::copy(root_.path(), elsewhere.path() / "copy", fs::copy_options::recursive);
  EXPECT_EQ(inRoot(elsewhere.path() / "copy", [] { return identity(); }), first);
  // A trailing separator on the root changes nothing.
  EXPECT_EQ(inRoot(root_.path().string() + "/", [] { return identity(); }), first);
}

TEST_F(DiarizationArtifactsTest, ContentNamesAndOrderChangeTheIdentityButDatesDoNot) {
  const auto original = inRoot([] { return identity(); });
  fs::last_write_time(root_ / "FBank.mlmodelc/model.mil",
                      fs::file_time_type::clock::now() - std::chrono::hours(5));
  EXPECT_EQ(inRoot([] { return identity(); }), original);

  EXPECT_NE(inRoot([] {
              return identity({"FBank.mlmodelc", "Segmentation.mlmodelc", "Embedding.mlmodelc"});
            }),
            original);

  write("Embedding.mlmodelc/extra", "");
  const auto withEmptyFile = inRoot([] { return identity(); });
  EXPECT_NE(withEmptyFile, original);
  write("Embedding.mlmodelc/extra", "x");
  EXPECT_NE(inRoot([] { return identity(); }), withEmptyFile);
}

TEST_F(DiarizationArtifactsTest, MissingOrEmptyBundlesGiveNothing) {
  EXPECT_EQ(inRoot([] { return identity({}); }), std::nullopt);
  fs::remove_all(root_ / "FBank.mlmodelc");
  EXPECT_EQ(inRoot([] { return identity(); }), std::nullopt);
  EXPECT_EQ(inRoot([] { return snapshot(); }), std::nullopt);
  fs::create_directories(root_ / "FBank.mlmodelc");
  EXPECT_EQ(inRoot([] { return identity(); }), std::nullopt);
  write("FBank.mlmodelc.tmp", "a plain file");
  EXPECT_EQ(inRoot([] { return identity({"FBank.mlmodelc.tmp"}); }), std::nullopt);
}

TEST_F(DiarizationArtifactsTest, OverrideReplacesTheIdentityButConfirmStillChecksFiles) {
  TemporaryFolder empty;
  const auto bound = identityOverride().withValue(
      "fixed-space", [&] { return inRoot(empty.path(), [] { return identity(); }); });
  EXPECT_EQ(bound, "fixed-space");

  const auto taken = inRoot([] { return snapshot(); });
  ASSERT_TRUE(taken);
  EXPECT_EQ(identityOverride().withValue("fixed-space", [&] { return confirm(*taken); }), "fixed-space");
  write("Segmentation.mlmodelc/model.mil", "changed");
  EXPECT_EQ(identityOverride().withValue("fixed-space", [&] { return confirm(*taken); }), std::nullopt);
}

TEST_F(DiarizationArtifactsTest, ConfirmUsesTheSnapshotsOwnRoot) {
  const auto taken = inRoot([] { return snapshot(); });
  ASSERT_TRUE(taken);
  TemporaryFolder other;
  EXPECT_EQ(inRoot(other.path(), [&] { return confirm(*taken); }), identityString(taken->digest));
}

TEST_F(DiarizationArtifactsTest, VoiceprintBracketsTheLoad) {
  int loads = 0;
  const std::function<int()> load = [&] { return ++loads; };
  const std::function<std::optional<std::vector<float>>(int&)> extract = [](int&) {
    return std::optional<std::vector<float>>(std::vector<float>{1, 0});
  };
  const auto print = inRoot([&] { return voiceprint<int>(defaultArtifacts(), load, extract); });
  ASSERT_TRUE(print);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(print->vector, (std::vector<float>{1, 0}));
  EXPECT_EQ(print->identity, inRoot([] { return identity(); }));

  // Files changed during the load: no voiceprint, and nothing is extracted.
  int extracts = 0;
  const std::function<int()> changingLoad = [&] {
    write("Embedding.mlmodelc/model.mil", "replaced " + std::to_string(++loads));
    return loads;
  };
  const std::function<std::optional<std::vector<float>>(int&)> counting = [&](int&) {
    ++extracts;
    return std::optional<std::vector<float>>(std::vector<float>{1});
  };
  EXPECT_EQ(inRoot([&] { return voiceprint<int>(defaultArtifacts(), changingLoad, counting); }),
            std::nullopt);
  EXPECT_EQ(extracts, 0);

  const std::function<std::optional<std::vector<float>>(int&)> none = [](int&) { return std::nullopt; };
  EXPECT_EQ(inRoot([&] { return voiceprint<int>(defaultArtifacts(), load, none); }), std::nullopt);
  const std::function<std::optional<std::vector<float>>(int&)> failing =
      [](int&) -> std::optional<std::vector<float>> { throw std::runtime_error("extract failed"); };
  EXPECT_THROW(inRoot([&] { return voiceprint<int>(defaultArtifacts(), load, failing); }),
               std::runtime_error);
}

TEST_F(DiarizationArtifactsTest, VoiceprintLoadsTwiceWhenTheFilesAppearOnlyWithTheFirstLoad) {
  TemporaryFolder empty;
  int loads = 0;
  const std::function<int()> load = [&] {
    if (++loads == 1) fs::copy(root_.path(), empty.path() / "models", fs::copy_options::recursive);
    return loads;
  };
  const std::function<std::optional<std::vector<float>>(int&)> extract = [](int& model) {
    return std::optional<std::vector<float>>(std::vector<float>{static_cast<float>(model)});
  };
  const auto print =
      inRoot(empty.path() / "models", [&] { return voiceprint<int>(defaultArtifacts(), load, extract); });
  ASSERT_TRUE(print);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(print->vector, std::vector<float>{2});  // the second model, not the dropped first one

  TemporaryFolder never;
  const std::function<int()> failingLoad = []() -> int { throw std::runtime_error("no models"); };
  EXPECT_THROW(
      inRoot(never.path(), [&] { return voiceprint<int>(defaultArtifacts(), failingLoad, extract); }),
      std::runtime_error);
}

}  // namespace
}  // namespace tessary::DiarizationArtifacts
