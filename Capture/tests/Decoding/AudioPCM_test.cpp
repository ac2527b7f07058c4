#include "Capture/Decoding/AudioPCM.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessary {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;

// `seconds` of a sine in every channel, the odd channels inverted when asked.
std::vector<float> sine(int rate, int channels, double seconds, double hz, bool invertOddChannels = false) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples;
  samples.reserve(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    const auto value =
        static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / rate));
    for (int c = 0; c < channels; ++c) samples.push_back(invertOddChannels && c % 2 == 1 ? -value : value);
  }
  return samples;
}

// Converts `samples` in buffers of `framesPerBuffer`, then flushes.
std::vector<float> convertStream(const std::vector<float>& samples, AudioFormat input,
                                 std::size_t framesPerBuffer) {
  auto converter = AudioConverter::make(input, AudioPCM::canonicalFormat());
  EXPECT_NE(converter, nullptr);
  std::vector<float> out;
  const std::size_t step = framesPerBuffer * static_cast<std::size_t>(input.channels);
  for (std::size_t start = 0; start < samples.size(); start += step) {
    const std::size_t end = std::min(samples.size(), start + step);
    PCMBuffer piece{{samples.begin() + static_cast<std::ptrdiff_t>(start),
                     samples.begin() + static_cast<std::ptrdiff_t>(end)},
                    input};
    auto converted = AudioPCM::convert(piece, AudioPCM::canonicalFormat(), *converter);
    out.insert(out.end(), converted.begin(), converted.end());
  }
  EXPECT_TRUE(converter->flush(4096, out));
  return out;
}

int signChanges(const std::vector<float>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) changes += (samples[i - 1] < 0) != (samples[i] < 0);
  return changes;
}

TEST(AudioPCMTest, CanonicalFormatIsSixteenKilohertzMono) {
  EXPECT_EQ(AudioPCM::canonicalFormat(), (AudioFormat{16000, 1}));
}

TEST(AudioPCMTest, OutputCapacityLeavesRoomBeyondTheRatio) {
  struct Case {
    std::size_t frames;
    int inputRate;
    std::size_t expected;
  };
  for (const Case& c :
       {Case{4800, 48000, 2624}, Case{4096, 44100, 2510}, Case{100, 0, 1124}, Case{0, 8000, 1024}}) {
    EXPECT_EQ(AudioPCM::outputCapacity(c.frames, c.inputRate, 16000), c.expected) << c.inputRate;
  }
}

TEST(AudioPCMTest, FloatChannelDataAveragesChannels) {
  EXPECT_THAT(AudioPCM::floatChannelData(PCMBuffer{{1, -1, 1, -1, 1, -1}, {48000, 2}}), ElementsAre(0, 0, 0));
  EXPECT_THAT(AudioPCM::floatChannelData(PCMBuffer{{0.3f, 0.6f, 0.9f, 0, 0, 0.3f}, {8000, 3}}),
              ElementsAre(FloatNear(0.6f, 1e-6), FloatNear(0.1f, 1e-6)));
  EXPECT_THAT(AudioPCM::floatChannelData(PCMBuffer{{0.25f, -0.5f}, {16000, 1}}), ElementsAre(0.25f, -0.5f));
  // A trailing partial frame is not a frame.
  EXPECT_THAT(AudioPCM::floatChannelData(PCMBuffer{{1, 1, 1}, {16000, 2}}), ElementsAre(1));
  EXPECT_TRUE(AudioPCM::floatChannelData(PCMBuffer{{}, {16000, 2}}).empty());
  EXPECT_TRUE(AudioPCM::floatChannelData(PCMBuffer{{0.5f}, {16000, 2}}).empty());
}

TEST(AudioPCMTest, BufferFromSamplesKeepsWholeFramesOnly) {
  auto two = AudioPCM::buffer(std::vector<float>{1, 2, 3, 4, 5}, {44100, 2});
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->frameCount(), 2u);
  EXPECT_THAT(two->samples, ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(two->format, (AudioFormat{44100, 2}));

  EXPECT_FALSE(AudioPCM::buffer(std::vector<float>{1}, {44100, 2}).has_value());
  EXPECT_FALSE(AudioPCM::buffer(std::vector<float>{}, {16000, 1}).has_value());
  EXPECT_FALSE(AudioPCM::buffer(std::vector<float>{1, 2}, {0, 1}).has_value());

  auto noChannels = AudioPCM::buffer(std::vector<float>{1, 2}, {16000, 0});
  ASSERT_TRUE(noChannels.has_value());
  EXPECT_EQ(noChannels->format.channels, 1);
  EXPECT_EQ(noChannels->frameCount(), 2u);
}

TEST(AudioConverterTest, RefusesUnsupportedFormatPairs) {
  EXPECT_EQ(AudioConverter::make({0, 1}, {16000, 1}), nullptr);
  EXPECT_EQ(AudioConverter::make({48000, 0}, {16000, 1}), nullptr);
  EXPECT_EQ(AudioConverter::make({48000, 2}, {16000, 3}), nullptr);
  EXPECT_NE(AudioConverter::make({48000, 2}, {16000, 2}), nullptr);
}

TEST(AudioPCMTest, ConvertWithConverterOfOtherFormatsGivesNothing) {
  auto converter = AudioConverter::make({48000, 1}, AudioPCM::canonicalFormat());
  ASSERT_NE(converter, nullptr);
  EXPECT_TRUE(AudioPCM::convert(PCMBuffer{sine(44100, 1, 0.1, 440), {44100, 1}}, AudioPCM::canonicalFormat(),
                                *converter)
                  .empty());
  EXPECT_TRUE(
      AudioPCM::convert(PCMBuffer{sine(48000, 1, 0.1, 440), {48000, 1}}, {8000, 1}, *converter).empty());
}

// Rate conversion keeps duration and pitch; a stream cut into buffers comes
// out the same as in one piece, so the resampler carries its state across.
TEST(AudioPCMTest, ConvertResamplesAStreamAcrossBuffers) {
  struct Case {
    int rate;
    int channels;
  };
  for (const Case& c : {Case{48000, 1}, Case{44100, 2}, Case{8000, 1}, Case{22050, 6}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz x" << c.channels);
    const AudioFormat input{c.rate, c.channels};
    const auto samples = sine(c.rate, c.channels, 1.0, 440);
    const auto whole = convertStream(samples, input, static_cast<std::size_t>(c.rate));
    const auto pieces = convertStream(samples, input, 1000);
    EXPECT_NEAR(static_cast<double>(whole.size()), 16000, 2);
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(pieces[i], whole[i], 1e-5) << i;
    EXPECT_NEAR(signChanges(whole), 880, 3);
    float peak = 0;
    for (float v : whole) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5, 0.02);
  }
}

TEST(AudioPCMTest, ConvertAveragesChannelsToMono) {
  for (int rate : {16000, 48000}) {
    const auto opposite = sine(rate, 2, 0.5, 300, /*invertOddChannels=*/true);
    EXPECT_THAT(convertStream(opposite, {rate, 2}, 1024), Each(FloatNear(0, 1e-5))) << rate;
  }
  // Equal rates need no resampler: the mean comes out at once, nothing is held back.
  auto converter = AudioConverter::make({16000, 2}, AudioPCM::canonicalFormat());
  ASSERT_NE(converter, nullptr);
  EXPECT_THAT(
      AudioPCM::convert(PCMBuffer{{0.5f, 0.25f, -1, 0}, {16000, 2}}, AudioPCM::canonicalFormat(), *converter),
      ElementsAre(0.375f, -0.5f));
  std::vector<float> rest;
  EXPECT_TRUE(converter->flush(4096, rest));
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace tessary
