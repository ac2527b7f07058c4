#include "Capture/Spool/SpoolConversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Capture/Spool/RecorderError.h"
#include "SpoolTestSupport.h"

namespace tessary::capture {
namespace {

using testing::asWavSamples;
using testing::ramp;
using testing::SpoolTest;
using testing::writeSpoolFile;
namespace fs = std::filesystem;

TEST(RecorderErrorText, CaseNameWithPayload) {
  const struct {
    RecorderError error;
    const char* text;
  } cases[] = {
      {RecorderError::nothingRecorded(), "nothingRecorded"},
      {RecorderError::couldNotOpenChannel("you"), "couldNotOpenChannel(\"you\")"},
      {RecorderError::couldNotCreateDirectory("a \"b\""), "couldNotCreateDirectory(\"a \\\"b\\\"\")"},
      {RecorderError::incompleteSource("you.f32", 320, 480),
       "incompleteSource(channel: \"you.f32\", wrote: 320, expected: 480)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.description(), c.text);
}

TEST(SpooledSampleCount, WholeSamplesOnly) {
  files::testing::TemporaryFolder folder;
  const struct {
    std::size_t bytes;
    std::int64_t samples;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {64000, 16000}};
  for (const auto& c : cases) {
    files::writeFileAtomically(folder / "x.f32", std::string(c.bytes, '\0'));
    EXPECT_EQ(spool::spooledSampleCount(folder / "x.f32"), c.samples) << c.bytes;
  }
  EXPECT_EQ(spool::spooledSampleCount(folder / "absent.f32"), 0);
}

// Answers `answer` for the `block`-th read (counted from 0) of files named
// `name`, and the asked number otherwise.
spool::ReadFaultInjector shortRead(std::string name, int block, std::int64_t answer) {
  auto reads = std::make_shared<int>(0);
  return [=](const fs::path& file, std::int64_t want) {
    if (file.filename() != name) return want;
    return (*reads)++ == block ? answer : want;
  };
}

class ConversionTest : public SpoolTest {
 protected:
  void SetUp() override { writeSpoolFile(youFile(), you_); }
  fs::path youFile() const { return root() / "s" / "you.f32"; }
  const std::vector<float> you_ = ramp(40000, 0.25f);  // blocks of 16000, 16000, 8000
};

TEST_F(ConversionTest, AShortReadIsFollowedByTheRest) {
  MeetingAudioRecorder::setReadFaultInjector(shortRead("you.f32", 1, 15999));
  spool::convertChannel(youFile(), 16000, out("you.wav"));
  EXPECT_EQ(readWavFile(out("you.wav")).samples, asWavSamples(you_));
}

TEST_F(ConversionTest, AnEmptyReadGivesUpAndLeavesNothingBehind) {
  const struct {
    int block;
    std::int64_t wrote;
  } cases[] = {{0, 0}, {1, 16000}};
  for (const auto& c : cases) {
    MeetingAudioRecorder::setReadFaultInjector(shortRead("you.f32", c.block, 0));
    try {
      spool::convertChannel(youFile(), 16000, out("you.wav"));
      ADD_FAILURE() << "expected incompleteSource";
    } catch (const RecorderError& error) {
      EXPECT_EQ(error, RecorderError::incompleteSource("you.f32", c.wrote, 40000));
    }
    EXPECT_FALSE(fs::exists(out("you.wav")));
    EXPECT_FALSE(fs::exists(out(".you.wav.partial")));
  }
}

TEST_F(ConversionTest, AFailingReadIsTheConversionsFailure) {
  MeetingAudioRecorder::setReadFaultInjector(
      [](const fs::path&, std::int64_t) -> std::int64_t { throw std::runtime_error("disk went away"); });
  EXPECT_THROW(spool::convertChannel(youFile(), 16000, out("you.wav")), std::runtime_error);
  EXPECT_FALSE(fs::exists(out(".you.wav.partial")));
}

TEST_F(ConversionTest, AShortReadEndsTheMix) {
  writeSpoolFile(root() / "s" / "others.f32", ramp(20000, -0.1f));
  MeetingAudioRecorder::setReadFaultInjector(shortRead("you.f32", 2, 7999));
  try {
    spool::mixChannels(youFile(), root() / "s" / "others.f32", 16000, out("mix.wav"));
    FAIL() << "expected incompleteSource";
  } catch (const RecorderError& error) {
    EXPECT_EQ(error, RecorderError::incompleteSource("mixed", 32000, 40000));
  }
  EXPECT_FALSE(fs::exists(out("mix.wav")));
  EXPECT_FALSE(fs::exists(out(".mix.wav.partial")));
}

TEST_F(ConversionTest, MixOfOneChannelIsThatChannel) {
  spool::mixChannels(root() / "s" / "absent.f32", youFile(), 16000, out("mix.wav"));
  EXPECT_EQ(readWavFile(out("mix.wav")).samples, asWavSamples(you_));
  EXPECT_THROW(spool::mixChannels(root() / "a.f32", root() / "b.f32", 16000, out("none.wav")), RecorderError);
}

TEST_F(ConversionTest, ThroughFinalizeAFailedMixIsNotedAndTheChannelsStillWritten) {
  writeSpoolFile(root() / "s" / "others.f32", ramp(20000, -0.1f));
  // The conversion of "you" reads three blocks; the mix's first read of it comes up short.
  MeetingAudioRecorder::setReadFaultInjector(shortRead("you.f32", 3, 15999));
  const MeetingAudioRecorder::Session session{.id = "s",
                                              .documentID = "d",
                                              .startedAt = Date{},
                                              .sampleRate = 16000,
                                              .finalizedAt = std::nullopt,
                                              .resolvedAt = std::nullopt};
  const auto outcome =
      MeetingAudioRecorder::finalizeInterrupted(session, root(), wavPerChannel(), out("mix.wav"));
  EXPECT_TRUE(outcome.failed.empty());
  EXPECT_TRUE(outcome.mixedFailed);
  EXPECT_EQ(outcome.firstFailure, "incompleteSource(channel: \"mixed\", wrote: 0, expected: 40000)");
  EXPECT_EQ(outcome.produced.size(), 2u);
  EXPECT_FALSE(outcome.isComplete());
}

TEST_F(SpoolTest, WriteWavFromMemory) {
  MeetingAudioRecorder::writeWAV({}, 16000, out("empty.wav"));
  EXPECT_TRUE(readWavFile(out("empty.wav")).samples.empty());

  const auto samples = ramp(1000, -0.5f);
  MeetingAudioRecorder::writeWAV(samples, 8000, out("nested") / "s.wav");
  const WavContents contents = readWavFile(out("nested") / "s.wav");
  EXPECT_EQ(contents.sampleRate, 8000);
  EXPECT_EQ(contents.samples, asWavSamples(samples));

  try {
    MeetingAudioRecorder::writeWAV(samples, 0, out("bad.wav"));
    FAIL() << "expected couldNotOpenChannel";
  } catch (const RecorderError& error) {
    EXPECT_EQ(error, RecorderError::couldNotOpenChannel("bad.wav"));
  }
  EXPECT_FALSE(fs::exists(out("bad.wav")));
  EXPECT_FALSE(fs::exists(out(".bad.wav.partial")));
}

}  // namespace
}  // namespace tessary::capture
