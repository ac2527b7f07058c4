// The spool under failing writes: a full disk for a stretch or to the end,
// a descriptor that cannot be written, and what finalizing then reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "Core/Json/Coding.h"
#include "SpoolTestSupport.h"

namespace tessary::capture {
namespace {

using testing::asWavSamples;
using testing::concatenated;
using testing::ramp;
using testing::SpoolTest;
namespace fs = std::filesystem;

constexpr int kSecond = 16000;
const std::string kDiskFull = "No space left on device";

// Fails the chosen writes of each file, counting that file's writes from 1,
// as a full disk would. The recorder's syncer thread calls it too.
class FailingWrites {
 public:
  // Writes number `from` and on fail; up to `to` when given.
  void fail(const fs::path& file, int from, int to = 1 << 30) {
    const std::lock_guard lock(mutex_);
    plans_[file] = {from, to};
  }

  files::FaultHook hook() {
    return [this](std::string_view step, const fs::path& file) {
      if (step != "write") return;
      const std::lock_guard lock(mutex_);
      const int count = ++counts_[file];
      const auto plan = plans_.find(file);
      if (plan != plans_.end() && count >= plan->second.first && count < plan->second.second) {
        throw fs::filesystem_error("cannot write the channel file", file,
                                   std::error_code(ENOSPC, std::generic_category()));
      }
    };
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, std::pair<int, int>> plans_;
  std::map<fs::path, int> counts_;
};

class SpoolWriteFaultTest : public SpoolTest {
 protected:
  std::vector<float> wav(const std::string& name) const { return readWavFile(out(name)).samples; }
  FailingWrites writes_;
};

TEST_F(SpoolWriteFaultTest, AFailedStretchIsToldOnceAndBecomesSilenceOfExactlyItsLength) {
  auto recorder = makeRecorder();
  std::vector<MeetingAudioRecorder::WriteFailure> told;
  recorder->setWriteFailureHandler([&](const MeetingAudioRecorder::WriteFailure& failure) {
    recorder->failedWrites();  // told outside the recorder's lock
    told.push_back(failure);
  });
  writes_.fail(recorder->channelURL(ChunkSource::you), 2, 4);
  MeetingAudioRecorder::setWriteFaultHook(writes_.hook());

  const std::vector<std::vector<float>> you = {ramp(kSecond, 0.1f), ramp(kSecond, 0.2f), ramp(kSecond, 0.3f),
                                               ramp(kSecond, 0.4f)};
  const auto others = ramp(4 * kSecond, -0.2f);
  for (int second = 0; second < 4; ++second) {
    recorder->append(you[second], ChunkSource::you);
    recorder->append(std::span(others).subspan(second * kSecond, kSecond), ChunkSource::others);
    if (second == 1) {
      ASSERT_EQ(told.size(), 1u) << "the first failure is told at once";
      EXPECT_EQ(told[0].channel, ChunkSource::you);
      EXPECT_THAT(told[0].error, ::testing::HasSubstr(kDiskFull));
    }
  }
  EXPECT_EQ(told.size(), 1u) << "and only once";
  EXPECT_EQ(recorder->failedWrites(), 2);
  EXPECT_DOUBLE_EQ(recorder->duration(ChunkSource::you), 4.0);

  const auto outcome = recorder->finalize(wavPerChannel(), out("mix.wav"));
  EXPECT_EQ(wav("you.wav"),
            asWavSamples(concatenated({you[0], std::vector<float>(2 * kSecond, 0.0f), you[3]})));
  EXPECT_EQ(wav("others.wav"), asWavSamples(others));
  EXPECT_EQ(outcome.droppedWrites, 2);
  ASSERT_EQ(outcome.dropped.size(), 1u);
  EXPECT_DOUBLE_EQ(outcome.dropped.at(ChunkSource::you).seconds, 2.0);
  EXPECT_THAT(outcome.dropped.at(ChunkSource::you).firstError, ::testing::HasSubstr(kDiskFull));
  EXPECT_FALSE(outcome.isComplete()) << "two seconds of the meeting are missing";
  EXPECT_TRUE(outcome.wroteAllOutputs());
  EXPECT_TRUE(json::decodeText<MeetingAudioRecorder::Session>(descriptorText("session-1")).finalizedAt)
      << "nothing left to try again";
}

TEST_F(SpoolWriteFaultTest, WritesFailingToTheEndLeaveChannelsOfTheRecordingsFullLength) {
  auto recorder = makeRecorder();
  // "you" fails from its second write on, "others" from its first: no file at all.
  writes_.fail(recorder->channelURL(ChunkSource::you), 2);
  writes_.fail(recorder->channelURL(ChunkSource::others), 1);
  MeetingAudioRecorder::setWriteFaultHook(writes_.hook());

  const auto you = ramp(3 * kSecond + 500, 0.3f);
  for (int offset = 0; offset < static_cast<int>(you.size()); offset += 1600) {
    const auto piece = std::span(you).subspan(offset, std::min<std::size_t>(1600, you.size() - offset));
    recorder->append(piece, ChunkSource::you);
    recorder->append(std::vector<float>(piece.size(), 0.5f), ChunkSource::others);
  }
  const auto outcome = recorder->finalize(wavPerChannel(), out("mix.wav"));

  const std::size_t length = you.size();
  EXPECT_EQ(wav("you.wav"), asWavSamples(concatenated({std::vector(you.begin(), you.begin() + kSecond),
                                                       std::vector<float>(length - kSecond, 0.0f)})));
  EXPECT_EQ(wav("others.wav"), std::vector<float>(length, 0.0f));
  EXPECT_EQ(wav("mix.wav").size(), length);
  EXPECT_FALSE(outcome.isComplete());
  EXPECT_EQ(outcome.failed, std::vector<ChunkSource>{});
  // "you": the flushes at 2 s, 3 s and the last; "others": those and the one at 1 s.
  EXPECT_EQ(outcome.droppedWrites, 3 + 4);
  EXPECT_DOUBLE_EQ(outcome.dropped.at(ChunkSource::you).seconds, (2.0 * kSecond + 500) / kSecond);
  EXPECT_DOUBLE_EQ(outcome.dropped.at(ChunkSource::others).seconds, (3.0 * kSecond + 500) / kSecond);
  EXPECT_EQ(recorder->droppedAudio(), outcome.dropped);
}

TEST_F(SpoolWriteFaultTest, ARecoveredSessionStillTellsWhatItLost) {
  {
    auto recorder = makeRecorder("interrupted");
    writes_.fail(recorder->channelURL(ChunkSource::you), 2, 3);
    MeetingAudioRecorder::setWriteFaultHook(writes_.hook());
    for (int second = 0; second < 3; ++second) recorder->append(ramp(kSecond, 0.1f), ChunkSource::you);
    recorder->closeWithoutFinalizing();
  }
  const auto sessions = MeetingAudioRecorder::interruptedSessions(root());
  ASSERT_EQ(sessions.size(), 1u);
  const auto outcome =
      MeetingAudioRecorder::finalizeInterrupted(sessions[0], root(), wavPerChannel(), out("mix.wav"));
  EXPECT_EQ(outcome.droppedWrites, 1);
  EXPECT_DOUBLE_EQ(outcome.dropped.at(ChunkSource::you).seconds, 1.0);
  EXPECT_THAT(outcome.dropped.at(ChunkSource::you).firstError, ::testing::HasSubstr(kDiskFull));
  EXPECT_FALSE(outcome.isComplete());
  EXPECT_EQ(wav("you.wav").size(), 3u * kSecond);

  // Every write failed: nothing to convert, and still not a clean session.
  MeetingAudioRecorder::Session neverWritten;
  {
    auto recorder = makeRecorder("never-written");
    neverWritten = recorder->session();
    writes_.fail(recorder->channelURL(ChunkSource::you), 1);
    for (int second = 0; second < 2; ++second) recorder->append(ramp(kSecond, 0.1f), ChunkSource::you);
    recorder->closeWithoutFinalizing();
  }
  const auto nothing =
      MeetingAudioRecorder::finalizeInterrupted(neverWritten, root(), wavPerChannel(), std::nullopt);
  EXPECT_TRUE(nothing.empty);
  EXPECT_DOUBLE_EQ(nothing.dropped.at(ChunkSource::you).seconds, 2.0);
}

TEST_F(SpoolWriteFaultTest, ASlowTallyWriteNeverLandsOverANewerOne) {
  std::promise<void> firstTallyWriteStarted;
  std::atomic<bool> slowWriteTaken = false;
  fs::path tallyFile;
  {
    auto recorder = makeRecorder("slow-tally");
    tallyFile = root() / "slow-tally" / "dropped.json";
    const fs::path channel = recorder->channelURL(ChunkSource::you);
    // Every channel write fails; the first write of the tally (from the
    // syncer thread) is slow, so the second loss is stored while it waits.
    MeetingAudioRecorder::setWriteFaultHook([&](std::string_view step, const fs::path& file) {
      if (step != "write") return;
      if (file == channel) {
        throw fs::filesystem_error("cannot write the channel file", file,
                                   std::error_code(ENOSPC, std::generic_category()));
      }
      if (file.filename() == "dropped.json" && !slowWriteTaken.exchange(true)) {
        firstTallyWriteStarted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    recorder->append(ramp(kSecond, 0.1f), ChunkSource::you);
    firstTallyWriteStarted.get_future().wait_for(std::chrono::seconds(10));
    recorder->append(ramp(kSecond, 0.1f), ChunkSource::you);
    recorder->closeWithoutFinalizing();
  }
  MeetingAudioRecorder::setWriteFaultHook({});
  const auto losses = spool::readLosses(tallyFile.parent_path());
  ASSERT_TRUE(losses.contains(ChunkSource::you));
  EXPECT_EQ(losses.at(ChunkSource::you).samples, 2 * kSecond);
  EXPECT_EQ(losses.at(ChunkSource::you).writes, 2);
}

TEST_F(SpoolWriteFaultTest, AFolderLeftEmptyByAFailedDescriptorIsRemoved) {
  const fs::path descriptor = root() / "s1" / "session.json";
  writes_.fail(descriptor, 1);
  MeetingAudioRecorder::setWriteFaultHook(writes_.hook());
  EXPECT_THROW(MeetingAudioRecorder(root(), "doc_1", 16000, Date{}, "s1"), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(root() / "s1"));
  EXPECT_TRUE(fs::exists(root())) << "only the session's own folder goes";

  // A folder that was there before, with something in it, stays as it was.
  fs::create_directories(root() / "s1");
  files::writeFileAtomically(root() / "s1" / "you.f32", "keep");
  EXPECT_THROW(MeetingAudioRecorder(root(), "doc_1", 16000, Date{}, "s1"), fs::filesystem_error);
  EXPECT_EQ(files::readFile(root() / "s1" / "you.f32"), "keep");
}

}  // namespace
}  // namespace tessary::capture
