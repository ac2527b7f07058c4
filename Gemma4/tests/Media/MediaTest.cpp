#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "Gemma4/Media/FFmpegMedia.h"
#include "Gemma4/Media/Gemma4ImageProcessor.h"
#include "Gemma4/Media/Gemma4UnifiedMedia.h"
#include "Gemma4/Media/Gemma4VideoProcessor.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

class MediaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("gemma4-media-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs ffmpeg with a lavfi source; returns the output file.
  fs::path make(const std::string& name, const std::string& arguments) {
    const auto file = root / name;
    const std::string command = "ffmpeg -hide_banner -loglevel error -y " + arguments + " '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }

  fs::path root;
};

TEST(Gemma4ImageProcessor, TargetSizeTable) {
  struct Case {
    std::int64_t w, h, budget, ew, eh;
  };
  const std::vector<Case> cases{
      {1920, 1080, 280, 1008, 576}, {640, 480, 280, 912, 672}, {100, 100, 280, 192, 192},
      {4000, 100, 280, 3840, 96},   {3000, 10, 280, 48, 48},   {1920, 1080, 70, 528, 288},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Gemma4ImageProcessor::targetSize(c.w, c.h, c.budget, 16, 3), (Gemma4ImageProcessor::Size{c.ew, c.eh}))
        << c.w << "x" << c.h << " @" << c.budget;
}

TEST(Gemma4UnifiedImageProcessor, TargetSizeTable) {
  struct Case {
    std::int64_t w, h, ew, eh;
  };
  const std::vector<Case> cases{{1920, 1080, 1056, 576}, {640, 480, 912, 672},  {100, 100, 768, 768},
                                {4000, 100, 5040, 96},   {3000, 10, 13440, 48}, {10, 3000, 48, 13440}};
  for (const auto& c : cases)
    EXPECT_EQ(Gemma4UnifiedImageProcessor::targetSize(c.w, c.h, Gemma4UnifiedVisionConfig{}),
              (Gemma4UnifiedImageProcessor::Grid{c.ew, c.eh}))
        << c.w << "x" << c.h;
}

TEST(Gemma4VideoProcessor, FrameTimeTable) {
  struct Case {
    double duration;
    int maxFrames;
    std::vector<double> expected;
  };
  std::vector<double> ten;
  for (int i = 0; i < 9; ++i) ten.push_back(10.0 * i / 9);
  ten.push_back(9.99);
  const std::vector<Case> cases{
      {10, 32, ten}, {2.5, 32, {0, 2.49}}, {1.5, 32, {0.75}}, {0.4, 32, {0.2}}, {30, 1, {15}}, {30, 0, {}},
  };
  for (const auto& c : cases) {
    const auto times = Gemma4VideoProcessor::frameTimes(c.duration, c.maxFrames);
    ASSERT_EQ(times.size(), c.expected.size()) << c.duration;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.expected[i], 1e-9) << c.duration;
  }
  const auto film = Gemma4VideoProcessor::frameTimes(7200, 32);
  ASSERT_EQ(film.size(), 32u);
  EXPECT_DOUBLE_EQ(film.back(), 60.0);
  EXPECT_DOUBLE_EQ(film[1], 60.0 / 31);
  EXPECT_EQ(Gemma4VideoProcessor::formatTimestamp(0), "00:00");
  EXPECT_EQ(Gemma4VideoProcessor::formatTimestamp(59.99), "00:59");
}

TEST_F(MediaFiles, PicturesBecomeScaledPlanes) {
  const auto white = make("white.png", "-f lavfi -i color=white:s=100x100 -frames:v 1");
  const auto pixels = Gemma4ImageProcessor::processImage(white, 280, 16, 3);
  EXPECT_EQ(pixels.shape, (std::vector<std::int64_t>{1, 3, 192, 192}));
  for (float v : pixels.values) ASSERT_FLOAT_EQ(v, 1.0f);

  // Half-transparent red over black.
  const auto clear = make("clear.png", "-f lavfi -i color=red@0.5:s=8x8,format=rgba -frames:v 1");
  const auto image = Gemma4CGImageLoader::load(clear);
  EXPECT_NEAR(image.rgb[0], 128, 2);
  EXPECT_EQ(image.rgb[1], 0);

  std::ofstream(root / "not-an-image.png") << "text";
  try {
    Gemma4ImageProcessor::processImage(root / "not-an-image.png", 280, 16, 3);
    FAIL();
  } catch (const ImageProcessingError& e) {
    EXPECT_EQ(e.errorDescription(), "Impossible de charger l'image: " + (root / "not-an-image.png").string());
  }
}

TEST_F(MediaFiles, UnifiedPatchesAndPositions) {
  const auto picture = make("wide.png", "-f lavfi -i color=white:s=1920x1080 -frames:v 1");
  const auto processed = Gemma4UnifiedImageProcessor::processImage(picture, Gemma4UnifiedVisionConfig{});
  EXPECT_EQ(processed.validPatches, 264);
  EXPECT_EQ(processed.patches.shape, (std::vector<std::int64_t>{2520, 6912}));
  EXPECT_EQ(processed.positionIds.shape, (std::vector<std::int64_t>{2520, 2}));
  const auto& ids = processed.positionIds.values;
  EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 6), (std::vector<std::int32_t>{0, 0, 1, 0, 2, 0}));
  EXPECT_EQ(ids[21 * 2], 21);
  EXPECT_EQ(ids[22 * 2], 0);
  EXPECT_EQ(ids[22 * 2 + 1], 1);
  EXPECT_EQ(ids[264 * 2], -1);
  EXPECT_EQ(ids.back(), -1);
  EXPECT_FLOAT_EQ(processed.patches.values[263 * 6912], 1.0f);
  EXPECT_FLOAT_EQ(processed.patches.values[264 * 6912], 0.0f);

  const auto tall = Gemma4UnifiedImageProcessor::processImage(
      make("tall.png", "-f lavfi -i color=gray:s=10x3000 -frames:v 1"), Gemma4UnifiedVisionConfig{});
  EXPECT_EQ(tall.validPatches, 280);
  EXPECT_EQ(tall.positionIds.values[279 * 2], 0);
  EXPECT_EQ(tall.positionIds.values[279 * 2 + 1], 279);
}

TEST_F(MediaFiles, ClipsGiveFramesAtTheirTimes) {
  const auto clip = make("clip.mp4", "-f lavfi -i testsrc=duration=2.5:size=64x48:rate=10 -pix_fmt yuv420p");
  const auto frames = Gemma4VideoProcessor::processVideo(clip, 32, 70);
  EXPECT_EQ(frames.frameCount, 2);
  EXPECT_EQ(frames.totalTokens, 140);
  EXPECT_NEAR(frames.timestamps[1], 2.49, 1e-9);
  EXPECT_FLOAT_EQ(frames.sourceFPS, 10.0f);
  EXPECT_EQ(frames.pixelValues.shape[0], 2);

  const auto unified = Gemma4UnifiedVideoProcessor::processVideo(clip, Gemma4UnifiedVisionConfig{}, 70, 32);
  ASSERT_EQ(unified.frames.size(), 2u);
  EXPECT_EQ(unified.frames[0].patches.shape[0], 630);
  EXPECT_LE(unified.frames[0].validPatches, 70);
  EXPECT_TRUE(Gemma4UnifiedVideoProcessor::processVideo(clip, Gemma4UnifiedVisionConfig{}, 70, 0).frames.empty());
  EXPECT_THROW(Gemma4VideoProcessor::processVideo(clip, 0, 70), VideoProcessingError);
}

TEST_F(MediaFiles, StillsAndSoundAreNoClips) {
  const auto still = make("still.png", "-f lavfi -i color=white:s=16x16 -frames:v 1");
  try {
    Gemma4VideoProcessor::processVideo(still, 32, 70);
    FAIL();
  } catch (const VideoProcessingError& e) {
    EXPECT_EQ(e.errorDescription(), "Video invalide: Duree video invalide");
  }
  // No video stream: the frame rate reads 24 and asking for a frame fails.
  const auto sound = make("sound.wav", "-f lavfi -i sine=duration=2 -ar 16000");
  EXPECT_THROW(Gemma4VideoProcessor::processVideo(sound, 32, 70), media::MediaReadError);
  const auto none = Gemma4UnifiedVideoProcessor::processVideo(sound, Gemma4UnifiedVisionConfig{}, 70, 0);
  EXPECT_TRUE(none.frames.empty());
  EXPECT_FLOAT_EQ(none.sourceFPS, 24.0f);
}

TEST_F(MediaFiles, RotatedClipsComeOutUpright) {
  const auto plain = make("plain.mp4", "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 -pix_fmt yuv420p");
  const auto rotated = make("rotated.mp4", "-i '" + plain.string() + "' -c copy -metadata:s:v:0 rotate=90");
  const auto frame = media::frameAt(rotated, 0.5);
  EXPECT_EQ(frame.width, 48);
  EXPECT_EQ(frame.height, 64);
}

TEST_F(MediaFiles, AudioBecomesWaveformFrames) {
  const auto second = make("one.wav", "-f lavfi -i sine=frequency=440:duration=1 -ar 16000 -ac 1");
  const auto audio = Gemma4UnifiedAudioProcessor::processAudio(second, Gemma4UnifiedAudioConfig{}, 30);
  EXPECT_EQ(audio.numTokens, 25);
  EXPECT_FLOAT_EQ(audio.durationSeconds, 1.0f);

  struct Case {
    std::size_t samples;
    float limit;
    std::int64_t tokens;
    float duration;
  };
  for (const auto& c : std::vector<Case>{{1000, 30, 2, 0.0625f}, {45 * 16000, 30, 750, 30}, {0, 30, 0, 0}}) {
    const auto out = Gemma4UnifiedAudioProcessor::processSamples(std::vector<float>(c.samples, 0.5f),
                                                                 Gemma4UnifiedAudioConfig{}, c.limit);
    EXPECT_EQ(out.numTokens, c.tokens) << c.samples;
    EXPECT_FLOAT_EQ(out.durationSeconds, c.duration) << c.samples;
    EXPECT_EQ(out.features.values.size(), static_cast<std::size_t>(c.tokens * 640)) << c.samples;
    EXPECT_EQ(out.mask.shape, (std::vector<std::int64_t>{1, c.tokens}));
  }
}

}  // namespace
}  // namespace tessary::gemma4
