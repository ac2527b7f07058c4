#include "Capture/Decoding/FileDecoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stop_token>

#include "Capture/Wav/WavFile.h"
#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/TaskContext.h"
#include "Core/tests/Files/TemporaryFolder.h"
#include "MediaFixtures.h"

namespace tessary {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::FloatNear;
using ::testing::MatchesRegex;
using testing::MediaFixtures;

std::vector<float> joined(const std::vector<PCMChunk>& chunks) {
  std::vector<float> all;
  for (const auto& chunk : chunks) all.insert(all.end(), chunk.samples.begin(), chunk.samples.end());
  return all;
}

int signChanges(const std::vector<float>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) changes += (samples[i - 1] < 0) != (samples[i] < 0);
  return changes;
}

float peak(const std::vector<float>& samples) {
  float highest = 0;
  for (float v : samples) highest = std::max(highest, std::abs(v));
  return highest;
}

// Every chunk is canonical, mixed, and stamped with the count of samples before it.
void expectCanonicalTimeline(const std::vector<PCMChunk>& chunks) {
  std::size_t before = 0;
  for (const auto& chunk : chunks) {
    EXPECT_EQ(chunk.format, AudioFormat::pcm16kMono());
    EXPECT_EQ(chunk.source, ChunkSource::mixed);
    EXPECT_EQ(chunk.timestamp, static_cast<double>(before) / 16000.0);
    EXPECT_FALSE(chunk.samples.empty());
    before += chunk.samples.size();
  }
}

struct MediaCase {
  const char* label;
  std::filesystem::path (MediaFixtures::*file)();
  double seconds;
  double toneHz;
  double sampleTolerance;  // compressed formats pad or trim a little
};

class DecodeMediaTest : public ::testing::TestWithParam<MediaCase> {};

// Each container and codec comes out at 16 kHz mono with its length and pitch
// kept, on a timeline that counts samples.
TEST_P(DecodeMediaTest, DecodesToCanonicalAudio) {
  const MediaCase& c = GetParam();
  const auto path = (MediaFixtures::shared().*c.file)();
  AudioBlockReader reader(path, 1.0);
  EXPECT_NEAR(reader.sourceDuration(), c.seconds, 0.05);
  std::vector<PCMChunk> chunks;
  while (auto chunk = reader.next()) chunks.push_back(std::move(*chunk));
  EXPECT_FALSE(reader.next().has_value());

  const auto samples = joined(chunks);
  EXPECT_NEAR(static_cast<double>(samples.size()), c.seconds * 16000, c.sampleTolerance);
  EXPECT_NEAR(static_cast<double>(reader.expectedSamples()), c.seconds * 16000, c.sampleTolerance);
  expectCanonicalTimeline(chunks);
  EXPECT_NEAR(signChanges(samples), 2 * c.toneHz * c.seconds, 0.02 * 2 * c.toneHz * c.seconds + 4);
  EXPECT_NEAR(peak(samples), 0.5, 0.05);

  const auto& stats = reader.stats();
  EXPECT_EQ(stats.blocks, static_cast<std::int64_t>(chunks.size()));
  EXPECT_EQ(stats.totalSamples, static_cast<std::int64_t>(samples.size()));
  EXPECT_EQ(stats.maxSamplesPerChunk,
            static_cast<std::int64_t>(std::max_element(chunks.begin(), chunks.end(), [](auto& a, auto& b) {
                                        return a.samples.size() < b.samples.size();
                                      })->samples.size()));
  EXPECT_EQ(stats.maxSourceFramesPerRead, reader.sourceFormat().sampleRate);
  EXPECT_DOUBLE_EQ(stats.duration(), static_cast<double>(samples.size()) / 16000);

  // The one-shot operations see the same audio.
  EXPECT_EQ(AudioPCM::decodeFile(path, 1.0), chunks);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeMediaTest,
                         ::testing::Values(MediaCase{"wav44k", &MediaFixtures::mono44kWav, 2.5, 440, 2},
                                           MediaCase{"flac48k", &MediaFixtures::flac, 3.0, 1000, 2},
                                           MediaCase{"mp3", &MediaFixtures::mp3, 3.0, 440, 800},
                                           MediaCase{"mp4video", &MediaFixtures::video, 2.0, 600, 800}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FileDecodingTest, StereoResampledIsTheMeanOfItsChannels) {
  // Left and right cancel: averaging leaves silence, one channel alone would not.
  const auto chunks = AudioPCM::decodeFile(MediaFixtures::shared().oppositeStereoWav(), 1.0);
  const auto samples = joined(chunks);
  EXPECT_NEAR(static_cast<double>(samples.size()), 40000, 2);
  EXPECT_THAT(samples, Each(FloatNear(0, 1e-4)));
}

TEST(FileDecodingTest, SixteenKilohertzStereoIsAveragedWithoutResamplingOrFlush) {
  const auto path = MediaFixtures::shared().stereo16kWav();
  const auto original = capture::readWavFile(path);
  ASSERT_EQ(original.channels, 2);

  AudioBlockReader reader(path, 0.5);
  std::vector<PCMChunk> chunks;
  while (auto chunk = reader.next()) chunks.push_back(std::move(*chunk));
  // 1.3 s in blocks of 8000 frames: two whole blocks, one short, nothing after.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[2].samples.size(), 4800u);
  EXPECT_EQ(reader.stats().blocks, 3);
  EXPECT_EQ(reader.stats().maxSourceFramesPerRead, 8000);
  expectCanonicalTimeline(chunks);

  const auto samples = joined(chunks);
  ASSERT_EQ(samples.size(), original.frameCount());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i], (original.samples[2 * i] + original.samples[2 * i + 1]) * 0.5f) << i;
  }
}

TEST(FileDecodingTest, ResampledFileEndsWithAFlushChunk) {
  AudioBlockReader reader(MediaFixtures::shared().mono44kWav(), 1.0);
  EXPECT_EQ(reader.framesPerBlock(), 44100);
  EXPECT_EQ(reader.expectedSamples(), 40000);
  std::vector<std::size_t> sizes;
  while (auto chunk = reader.next()) sizes.push_back(chunk->samples.size());
  // Three blocks of 44100, 44100 and 22050 source frames, then what the resampler held back.
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_LT(sizes[3], 1024u);
  EXPECT_EQ(reader.stats().blocks, 4);
  EXPECT_NEAR(static_cast<double>(reader.stats().totalSamples), 40000, 2);
}

TEST(FileDecodingTest, BlocksAreNeverShorterThanFiftyMilliseconds) {
  for (double seconds : {0.01, 0.0, -3.0}) {
    AudioBlockReader reader(MediaFixtures::shared().flac(), seconds);
    EXPECT_EQ(reader.framesPerBlock(), 2400) << seconds;
  }
  AudioBlockReader reader(MediaFixtures::shared().flac(), 0.01);
  while (reader.next()) {
  }
  EXPECT_EQ(reader.stats().maxSourceFramesPerRead, 2400);
  EXPECT_LE(reader.stats().maxSamplesPerChunk, 800 + 64);
}

TEST(FileDecodingTest, UnusableBlockLengthsAreRefused) {
  for (double seconds : {std::nan(""), 1e9, HUGE_VAL}) {
    try {
      AudioBlockReader reader(MediaFixtures::shared().flac(), seconds);
      ADD_FAILURE() << "accepted " << seconds;
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput) << error.what();
    }
  }
}

TEST(FileDecodingTest, AFileWithoutFramesGivesNothing) {
  AudioBlockReader reader(MediaFixtures::shared().empty16kWav(), 1.0);
  EXPECT_EQ(reader.sourceDuration(), 0);
  EXPECT_EQ(reader.expectedSamples(), 0);
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_EQ(reader.stats(), AudioPCM::StreamStats{});
}

TEST(FileDecodingTest, UndecodableFilesAreReportedByName) {
  auto& media = MediaFixtures::shared();
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  const Case cases[] = {
      {media.videoWithoutAudio(), "Cannot decode audio file silent-film.mp4: the file has no audio track"},
      {media.corrupt(), "Cannot decode audio file corrupt.wav: Invalid data found when processing input"},
      {media.folder() / "missing.m4a", "Cannot decode audio file missing.m4a: No such file or directory"},
  };
  for (const Case& c : cases) {
    try {
      AudioPCM::decodeFile(c.path);
      ADD_FAILURE() << "decoded " << c.path;
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

// As media players do, a damaged stretch costs its own audio, not the file's.
TEST(FileDecodingTest, DamagedPacketsAreSkipped) {
  files::testing::TemporaryFolder folder;
  const auto damaged = folder / "damaged.mp3";
  std::string bytes = files::readFile(MediaFixtures::shared().mp3());
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i)
    bytes[i] = static_cast<char>(i * 7919);
  files::writeFileAtomically(damaged, bytes);

  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  std::vector<PCMChunk> chunks;
  ASSERT_NO_THROW(chunks = AudioPCM::decodeFile(damaged));
  const auto count = static_cast<double>(joined(chunks).size());
  EXPECT_GT(count, 0.7 * 48000);
  EXPECT_LT(count, 48000);
  expectCanonicalTimeline(chunks);
  EXPECT_THAT(lines,
              Contains(MatchesRegex("\\[decoding\\] skipped [0-9]+ damaged packets of damaged\\.mp3")));
}

// A file name that looks like an FFmpeg protocol is still just a file.
TEST(FileDecodingTest, NamesAreFilesNotProtocols) {
  files::testing::TemporaryFolder folder;
  std::filesystem::copy_file(MediaFixtures::shared().flac(), folder / "cache:tone.flac");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  std::vector<PCMChunk> chunks;
  EXPECT_NO_THROW(chunks = AudioPCM::decodeFile("cache:tone.flac"));
  try {
    AudioPCM::decodeFile("pipe:0");
    ADD_FAILURE() << "read standard input";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.description(), "Unsupported: Cannot decode audio file pipe:0: No such file or directory");
  }
  std::filesystem::current_path(previous);
  EXPECT_NEAR(static_cast<double>(joined(chunks).size()), 48000, 2);
}

TEST(FileDecodingTest, StreamFileHandsOutChunksAndPassesCallbackFailures) {
  const auto path = MediaFixtures::shared().mono44kWav();
  std::vector<PCMChunk> seen;
  const auto stats =
      AudioPCM::streamFile(path, 1.0, [&](PCMChunk chunk) { seen.push_back(std::move(chunk)); });
  EXPECT_EQ(stats.blocks, static_cast<std::int64_t>(seen.size()));
  EXPECT_EQ(stats.totalSamples, static_cast<std::int64_t>(joined(seen).size()));

  int calls = 0;
  EXPECT_THROW(AudioPCM::streamFile(path, 1.0,
                                    [&](PCMChunk) {
                                      ++calls;
                                      throw std::runtime_error("consumer failed");
                                    }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

TEST(FileDecodingTest, CancellationStopsBeforeTheFirstBlockAndBetweenChunks) {
  const auto path = MediaFixtures::shared().mono44kWav();
  {
    std::stop_source stop;
    stop.request_stop();
    ContextScope cancelled(TaskContext::current().withStopToken(stop.get_token()));
    try {
      AudioPCM::decodeFile(path);
      ADD_FAILURE() << "not cancelled";
    } catch (const TessaryError& error) {
      EXPECT_TRUE(error.isCancelled());
    }
  }
  std::stop_source stop;
  ContextScope running(TaskContext::current().withStopToken(stop.get_token()));
  int calls = 0;
  try {
    AudioPCM::streamFile(path, 1.0, [&](PCMChunk) {
      ++calls;
      stop.request_stop();
    });
    ADD_FAILURE() << "not cancelled";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tessary
