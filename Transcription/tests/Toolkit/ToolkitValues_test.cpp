#include <gtest/gtest.h>

#include <fstream>

#include "Core/Runtime/Task.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "Transcription/Toolkit/ExclusiveUse.h"
#include "Transcription/Toolkit/PauseFinding.h"
#include "Transcription/Toolkit/PocketSphinxModels.h"
#include "Transcription/Toolkit/RecognizerTypes.h"

namespace tessary::speechkit {
namespace {

namespace fs = std::filesystem;

TEST(WordTimingsTest, TokensWithALeadingSpaceStartWords) {
  const std::vector<TokenTiming> tokens = {
      {"Hel", 0, 0.0, 0.1, 1}, {"lo", 0, 0.1, 0.3, 1}, {"", 0, 0.3, 0.3, 1}, {" world.", 0, 0.4, 0.8, 1}};
  EXPECT_EQ(wordTimings(tokens), (std::vector<WordTiming>{{"Hello", 0.0, 0.3}, {"world.", 0.4, 0.8}}));
  EXPECT_TRUE(wordTimings({}).empty());
}

TEST(UseGateTest, OneHolderAtATimeAndWaitersCanBeCancelled) {
  auto gate = UseGate::make();
  ExclusiveUse first = gate->acquire();
  EXPECT_TRUE(gate->isHeld());

  auto waiter = spawn([gate] { return gate->acquire().holds(); });
  auto cancelled = spawn([gate] { gate->acquire(); });
  cancelled.cancel();
  EXPECT_THROW(cancelled.get(), TessaryError);
  EXPECT_FALSE(waiter.isDone());

  ExclusiveUse moved = std::move(first);
  EXPECT_FALSE(first.holds());
  moved.release();
  EXPECT_TRUE(waiter.get());
  EXPECT_FALSE(gate->isHeld());
}

std::vector<float> toneAndSilence(std::initializer_list<std::pair<double, bool>> parts) {
  std::vector<float> samples;
  for (const auto& [seconds, voiced] : parts) {
    const auto count = static_cast<std::size_t>(seconds * 16000);
    for (std::size_t i = 0; i < count; ++i) samples.push_back(voiced ? (i % 20 < 10 ? 0.3f : -0.3f) : 0.0f);
  }
  return samples;
}

TEST(SpokenStretchesTest, OnlyAFullPauseClosesAStretch) {
  const auto stretches =
      spokenStretches(toneAndSilence({{0.2, false}, {0.6, true}, {0.6, false}, {0.5, true}, {0.2, false}}));
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_TRUE(stretches[0].closed);
  EXPECT_NEAR(stretches[0].start, 0.2, 0.031);
  EXPECT_NEAR(stretches[0].end, 0.8, 0.031);
  EXPECT_FALSE(stretches[1].closed);  // only 0.2 s of silence follows

  // Bursts shorter than the minimum speech are no stretch at all.
  EXPECT_TRUE(spokenStretches(toneAndSilence({{0.1, true}, {1.0, false}})).empty());
}

void touch(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

TEST(PocketSphinxModelsTest, FoldersServeLanguagesAndReportMissingFiles) {
  files::testing::TemporaryFolder root;
  const PocketSphinxModels models(root.path());
  for (const char* file : {"mdef", "means", "variances", "transition_matrices"})
    touch(root / "en-us/en-us" / file);
  touch(root / "en-us/en-us.lm.bin");
  touch(root / "en-us/cmudict-en-us.dict");
  touch(root / "fr-ca/fr-ca.lm.bin");
  touch(root / "en-gb/en-gb.lm.bin");

  struct Case {
    std::string code;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"auto", "en-us"},  {"", "en-us"},   {"EN", "en-us"},      {"en_GB", "en-gb"},
      {"en-AU", "en-us"}, {"fr", "fr-ca"}, {"de", std::nullopt}, {"../en-us", std::nullopt}};
  for (const Case& c : cases) {
    const auto folder = models.folderFor(c.code);
    EXPECT_EQ(folder ? std::optional(folder->filename().string()) : std::nullopt, c.folder) << c.code;
  }
  EXPECT_EQ(models.readiness("en"), AssetReadiness::ready(root / "en-us"));
  EXPECT_EQ(models.readiness("fr"),
            AssetReadiness::partial({"fr-ca/mdef", "fr-ca/means", "fr-ca/variances",
                                     "fr-ca/transition_matrices", "cmudict-fr-ca.dict"}));
  EXPECT_EQ(models.readiness("de"), AssetReadiness::missing());
  ASSERT_EQ(models.readyFolders().size(), 1u);
}

}  // namespace
}  // namespace tessary::speechkit
