#include "App/Transcripts/SegmentAudioPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "App/Shell/Rules/SupportPaths.h"
#include "Capture/Wav/WavFile.h"

namespace tessary::transcripts {
namespace {

using namespace std::chrono_literals;

// Plays to the test sound server's null sink from a temporary support folder.
class SegmentAudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root = std::filesystem::temp_directory_path() / ("tessary-player-" + std::to_string(random()));
    std::filesystem::create_directories(root / "audio");
    shell::setSupportDirectoryOverride(root);
  }
  void TearDown() override {
    shell::setSupportDirectoryOverride(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void writeRecording(const std::string& id, double seconds) {
    capture::WavWriter writer(root / "audio" / (id + ".wav"), 16000);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000), 0.1f);
    writer.write(samples);
    writer.finish();
  }
  static bool waitUntilIdle(const SegmentAudioPlayer& player) {
    for (int i = 0; i < 100 && player.playingLineID(); ++i) std::this_thread::sleep_for(50ms);
    return !player.playingLineID();
  }

  std::filesystem::path root;
};

TEST_F(SegmentAudioPlayerTest, PlaysALineUntilStoppedOrToggledAgain) {
  writeRecording("doc_long", 5);
  SegmentAudioPlayer player;
  EXPECT_EQ(player.playingLineID(), std::nullopt);
  ASSERT_TRUE(player.toggle("line-1", DocumentID("doc_long"), 1.0, 4.0));
  EXPECT_EQ(player.playingLineID(), "line-1");
  player.stop();
  EXPECT_EQ(player.playingLineID(), std::nullopt);

  // Another line replaces the first; the same line again stops it.
  ASSERT_TRUE(player.toggle("line-1", DocumentID("doc_long"), std::nullopt, std::nullopt));
  ASSERT_TRUE(player.toggle("line-2", DocumentID("doc_long"), 2.0, std::nullopt));
  EXPECT_EQ(player.playingLineID(), "line-2");
  EXPECT_FALSE(player.toggle("line-2", DocumentID("doc_long"), 2.0, std::nullopt));
  EXPECT_EQ(player.playingLineID(), std::nullopt);
}

TEST_F(SegmentAudioPlayerTest, ClearsTheLineWhenItsSpanEnds) {
  writeRecording("doc_short", 0.3);
  SegmentAudioPlayer player;
  ASSERT_TRUE(player.toggle("line", DocumentID("doc_short"), 0.1, 0.2));
  EXPECT_TRUE(waitUntilIdle(player));
  // Times beyond the recording are held to it.
  ASSERT_TRUE(player.toggle("line", DocumentID("doc_short"), 10.0, 20.0));
  EXPECT_TRUE(waitUntilIdle(player));
}

TEST_F(SegmentAudioPlayerTest, RefusesMissingUnreadableOrUnsafeRecordings) {
  std::ofstream(root / "audio" / "doc_bad.wav") << "not a wave file";
  SegmentAudioPlayer player;
  for (const char* id : {"doc_missing", "doc_bad", "..", "a/b"}) {
    EXPECT_FALSE(player.toggle("line", DocumentID(id), std::nullopt, std::nullopt)) << id;
    EXPECT_EQ(player.playingLineID(), std::nullopt) << id;
  }
}

}  // namespace
}  // namespace tessary::transcripts
