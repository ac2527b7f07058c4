// Whole-file decoding over the capture module's FFmpeg reader, on WAV files
// written here.
#include "App/ContentServices/LiveAudioDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Capture/Wav/WavFile.h"
#include "Core/Runtime/Task.h"
#include "Core/tests/Files/TemporaryFolder.h"

namespace tessary {
namespace {

void writeWav(const std::filesystem::path& path, std::size_t samples) {
  capture::WavWriter writer(path, 16000);
  std::vector<float> ramp(samples);
  for (std::size_t i = 0; i < samples; ++i) ramp[i] = static_cast<float>(i % 100) / 200.f;
  writer.write(ramp);
  writer.finish();
}

TEST(LiveAudioDecoderTest, DecodesTheWholeFileAsSixteenKilohertzMono) {
  files::testing::TemporaryFolder folder;
  writeWav(folder / "a.wav", 40000);
  writeWav(folder / "empty.wav", 0);
  LiveAudioDecoder decoder;
  const PCMBuffer buffer = decoder.decodeFile(folder / "a.wav");
  EXPECT_EQ(buffer.format, AudioFormat::pcm16kMono());
  EXPECT_EQ(buffer.samples.size(), 40000u);
  EXPECT_NEAR(buffer.samples[99], 99.f / 200.f, 1e-3);
  const PCMBuffer empty = decoder.decodeFile(folder / "empty.wav");
  EXPECT_TRUE(empty.samples.empty());
  EXPECT_EQ(empty.format, AudioFormat::pcm16kMono());
  EXPECT_THROW(decoder.decodeFile(folder / "missing.wav"), std::exception);
}

TEST(LiveAudioDecoderTest, ACancelledTaskFailsWithTheCancellationError) {
  files::testing::TemporaryFolder folder;
  writeWav(folder / "a.wav", 48000);
  Task<PCMBuffer> decoding = spawn([path = folder / "a.wav"] {
    return LiveAudioDecoder().decodeFile(path);
  });
  decoding.wait();
  EXPECT_NO_THROW(decoding.get());

  std::atomic<bool> go{false};
  Task<PCMBuffer> cancelled = spawn([&go, path = folder / "a.wav"] {
    while (!go.load()) std::this_thread::yield();
    return LiveAudioDecoder().decodeFile(path);
  });
  cancelled.cancel();
  go = true;
  try {
    cancelled.get();
    FAIL() << "expected cancellation";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
}

}  // namespace
}  // namespace tessary
