#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Capture/Decoding/AudioBlockReader.h"
#include "Capture/Wav/WavFile.h"
#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "MediaFixtures.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing::MediaFixtures;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplayCopyTest : public ::testing::Test {
 protected:
  // Reads `count` chunks (all when negative) and returns their samples.
  static std::vector<float> take(AudioBlockReader& reader, int count = -1) {
    std::vector<float> samples;
    for (int i = 0; count < 0 || i < count; ++i) {
      auto chunk = reader.next();
      if (!chunk) break;
      samples.insert(samples.end(), chunk->samples.begin(), chunk->samples.end());
    }
    return samples;
  }

  // The copy holds the handed-out samples at 16-bit precision.
  static void expectCopyOf(const fs::path& copy, const std::vector<float>& samples) {
    const auto contents = capture::readWavFile(copy);
    EXPECT_EQ(contents.sampleRate, 16000);
    EXPECT_EQ(contents.channels, 1);
    ASSERT_EQ(contents.samples.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_NEAR(contents.samples[i], samples[i], 0.6 / 32768) << i;
    }
  }

  files::testing::TemporaryFolder folder_;
};

TEST_F(ReplayCopyTest, AppearsOnlyWhenFinishedAndHoldsWhatWasHandedOut) {
  const fs::path destination = folder_ / "imports" / "2024" / "call.wav";
  AudioBlockReader reader(MediaFixtures::shared().mp3(), 1.0, destination);
  // The missing folders exist at once; the copy is staged there, hidden.
  EXPECT_THAT(
      namesIn(destination.parent_path()),
      ElementsAre(MatchesRegex("\\.call\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"
                               "\\.partial\\.wav")));

  const auto samples = take(reader);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(reader.finishReplay(), destination);
  EXPECT_THAT(namesIn(destination.parent_path()), ElementsAre("call.wav"));
  expectCopyOf(destination, samples);

  EXPECT_EQ(reader.finishReplay(), std::nullopt);
}

TEST_F(ReplayCopyTest, FinishingEarlyKeepsWhatWasHandedOutAndReplacesAnOldFile) {
  const fs::path destination = folder_ / "call.wav";
  std::ofstream(destination) << "an older copy";
  AudioBlockReader reader(MediaFixtures::shared().oppositeStereoWav(), 0.5, destination);
  const auto samples = take(reader, 2);
  EXPECT_NEAR(static_cast<double>(samples.size()), 16000, 64);  // less what the resampler holds back
  EXPECT_EQ(files::readFile(destination), "an older copy");

  EXPECT_EQ(reader.finishReplay(), destination);
  expectCopyOf(destination, samples);
  EXPECT_THAT(namesIn(folder_.path()), ElementsAre("call.wav"));
  // Decoding may go on; the finished copy no longer changes.
  EXPECT_TRUE(reader.next().has_value());
  expectCopyOf(destination, samples);
}

TEST_F(ReplayCopyTest, AnUnfinishedCopyLeavesNothingBehind) {
  const fs::path destination = folder_ / "call.wav";
  {
    AudioBlockReader released(MediaFixtures::shared().flac(), 1.0, destination);
    take(released, 2);
  }
  EXPECT_THAT(namesIn(folder_.path()), IsEmpty());

  AudioBlockReader aborted(MediaFixtures::shared().flac(), 1.0, destination);
  take(aborted, 1);
  aborted.abortReplay();
  EXPECT_THAT(namesIn(folder_.path()), IsEmpty());
  EXPECT_EQ(aborted.finishReplay(), std::nullopt);
  EXPECT_TRUE(aborted.next().has_value());  // decoding itself goes on
  aborted.abortReplay();
  EXPECT_THAT(namesIn(folder_.path()), IsEmpty());
}

TEST_F(ReplayCopyTest, WithoutDestinationThereIsNothingToFinish) {
  AudioBlockReader reader(MediaFixtures::shared().flac(), 1.0);
  take(reader);
  EXPECT_EQ(reader.finishReplay(), std::nullopt);
  reader.abortReplay();
}

TEST_F(ReplayCopyTest, AFailedStartLeavesNoStagingFile) {
  const fs::path destination = folder_ / "new" / "call.wav";
  EXPECT_THROW(AudioBlockReader(folder_ / "missing.mp3", 1.0, destination), TessaryError);
  EXPECT_FALSE(fs::exists(destination.parent_path()));

  // A folder that cannot be made is the file system's own error.
  std::ofstream(folder_ / "plain-file") << "x";
  EXPECT_THROW(AudioBlockReader(MediaFixtures::shared().flac(), 1.0, folder_ / "plain-file" / "call.wav"),
               fs::filesystem_error);
  EXPECT_THAT(namesIn(folder_.path()), ElementsAre("plain-file"));
}

TEST_F(ReplayCopyTest, AFailedMoveIsReportedAndKeepsTheStagedAudio) {
  // A folder in the destination's place cannot be replaced by a file.
  const fs::path destination = folder_ / "call.wav";
  fs::create_directory(destination);
  AudioBlockReader reader(MediaFixtures::shared().flac(), 1.0, destination);
  const auto samples = take(reader);
  EXPECT_THROW(reader.finishReplay(), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(destination));

  std::vector<fs::path> staged;
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    if (entry.path() != destination) staged.push_back(entry.path());
  }
  ASSERT_EQ(staged.size(), 1u);
  expectCopyOf(staged[0], samples);
  EXPECT_EQ(reader.finishReplay(), std::nullopt);
}

}  // namespace
}  // namespace tessary
