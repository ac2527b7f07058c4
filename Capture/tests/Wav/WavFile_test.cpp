#include "Capture/Wav/WavFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "ToolRun.h"

namespace tessary::capture {
namespace {

namespace fs = std::filesystem;
using files::testing::TemporaryFolder;
using testing::runTool;
using testing::shellQuoted;

std::string soxInfo(const fs::path& file, const char* flag) {
  const auto result = runTool("soxi " + std::string(flag) + " " + shellQuoted(file.string()));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output.substr(0, result.output.find('\n'));
}

TEST(WavSampleConversion, ScalesRoundsAndClamps) {
  const struct {
    float in;
    int out;
  } cases[] = {
      {0.0f, 0},
      {0.5f, 16384},
      {-0.5f, -16384},
      {1.0f, 32767},
      {-1.0f, -32768},
      {1.5f, 32767},
      {-7.0f, -32768},
      {1.0f / 32768, 1},
      {0.4f / 32768, 0},
      {0.6f / 32768, 1},
      {-0.6f / 32768, -1},
      {std::nanf(""), 0},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(wavSampleFromFloat(c.in), c.out) << "input " << c.in;
}

class WavWriterTest : public ::testing::Test {
 protected:
  TemporaryFolder folder_;
};

TEST_F(WavWriterTest, WritesACanonicalHeaderThatSoxAgreesWith) {
  const fs::path file = folder_ / "tone.wav";
  WavWriter writer(file, 48000);
  writer.write(std::vector<float>(1000, 0.25f));
  writer.write(std::vector<float>(234, -0.25f));
  writer.finish();

  const std::string bytes = files::readFile(file);
  ASSERT_EQ(bytes.size(), 44u + 1234 * 2);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 1234 * 2);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u32(20), 1u | (1u << 16));  // PCM, one channel
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 96000u);
  EXPECT_EQ(u32(32), 2u | (16u << 16));  // block alignment 2, 16 bits
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 1234u * 2);

  EXPECT_EQ(soxInfo(file, "-r"), "48000");
  EXPECT_EQ(soxInfo(file, "-c"), "1");
  EXPECT_EQ(soxInfo(file, "-b"), "16");
  EXPECT_EQ(soxInfo(file, "-s"), "1234");
}

TEST_F(WavWriterTest, RoundTripsSamplesWrittenInPieces) {
  std::vector<float> samples;
  for (int i = 0; i < 70000; ++i) samples.push_back(static_cast<float>(std::sin(i * 0.01) * 0.9));
  const fs::path file = folder_ / "sine.wav";
  WavWriter writer(file);
  for (std::size_t at = 0; at < samples.size(); at += 333) {
    writer.write(std::span(samples).subspan(at, std::min<std::size_t>(333, samples.size() - at)));
  }
  EXPECT_EQ(writer.samplesWritten(), samples.size());
  writer.finish();

  const WavContents contents = readWavFile(file);
  EXPECT_EQ(contents.sampleRate, 16000);
  EXPECT_EQ(contents.channels, 1);
  ASSERT_EQ(contents.samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(contents.samples[i], static_cast<float>(wavSampleFromFloat(samples[i])) / 32768.0f) << i;
  }
}

TEST_F(WavWriterTest, EmptyFileIsValid) {
  const fs::path file = folder_ / "empty.wav";
  WavWriter(file).finish();
  EXPECT_EQ(fs::file_size(file), 44u);
  EXPECT_EQ(soxInfo(file, "-s"), "0");
  EXPECT_TRUE(readWavFile(file).samples.empty());
}

TEST_F(WavWriterTest, RefusesRatesTheHeaderCannotHoldAndCreatesNothing) {
  for (const std::int64_t rate : {std::int64_t{0}, std::int64_t{-16000}, std::int64_t{3'000'000'000}}) {
    EXPECT_FALSE(WavWriter::supportsRate(rate));
    EXPECT_THROW(WavWriter(folder_ / "bad.wav", rate), std::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(folder_ / "bad.wav"));
}

TEST_F(WavWriterTest, FailsClearlyOnMisuse) {
  EXPECT_THROW(WavWriter(folder_ / "missing" / "x.wav"), fs::filesystem_error);
  WavWriter writer(folder_ / "done.wav");
  writer.finish();
  EXPECT_THROW(writer.write(std::vector<float>{0.1f}), fs::filesystem_error);
  EXPECT_THROW(writer.finish(), fs::filesystem_error);
}

TEST(WavReader, ReadsAStereoFileMadeBySox) {
  TemporaryFolder folder;
  const fs::path file = folder / "stereo.wav";
  const auto made =
      runTool("sox -n -r 44100 -c 2 -b 16 " + shellQuoted(file.string()) + " synth 0.5 sine 440");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const WavContents contents = readWavFile(file);
  EXPECT_EQ(contents.sampleRate, 44100);
  EXPECT_EQ(contents.channels, 2);
  EXPECT_EQ(contents.frameCount(), 22050u);
  float peak = 0;
  for (const float s : contents.samples) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.5f);
}

TEST(WavReader, RefusesWhatIsNotSixteenBitPcm) {
  TemporaryFolder folder;
  const fs::path floatFile = folder / "float.wav";
  ASSERT_EQ(runTool("sox -n -r 16000 -c 1 -e floating-point -b 32 " + shellQuoted(floatFile.string()) +
                    " synth 0.1 sine 440")
                .exitCode,
            0);
  EXPECT_THROW(readWavFile(floatFile), TessaryError);

  const fs::path text = folder / "text.wav";
  files::writeFileAtomically(text, "not a wave file at all");
  EXPECT_THROW(readWavFile(text), TessaryError);

  // A header that promises more data than the file holds.
  const fs::path truncated = folder / "truncated.wav";
  {
    WavWriter writer(truncated);
    writer.write(std::vector<float>(100, 0.1f));
    writer.finish();
  }
  fs::resize_file(truncated, 44 + 50);
  EXPECT_THROW(readWavFile(truncated), TessaryError);

  EXPECT_THROW(readWavFile(folder / "absent.wav"), fs::filesystem_error);
}

}  // namespace
}  // namespace tessary::capture
