// The spool's durability: a recorder in a child process killed outright and
// recovered here, and the flushing of written audio to the storage device.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Capture/Spool/MeetingAudioRecorder.h"
#include "SpoolTestSupport.h"

namespace tessary::capture {
namespace {

using testing::asWavSamples;
using testing::ramp;
using testing::SpoolTest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSecond = 16000;
constexpr int kChunk = 1600;  // 0.1 s, as capture delivers it

// The sample the child sends at `index` of a channel.
float sentSample(ChunkSource channel, std::int64_t index) {
  const float offset = channel == ChunkSource::you ? 0.1f : -0.4f;
  return offset + static_cast<float>(index % 4000) / 16000.0f;
}

// Runs a recorder that appends one chunk to each channel per byte read from
// `go` and answers each with a byte on `ack`, until `go` closes.
[[noreturn]] void runRecorderChild(const fs::path& root, int go, int ack) {
  MeetingAudioRecorder recorder(root, "doc_1", kSecond, Date{}, "killed", 50ms);
  std::vector<float> piece(kChunk);
  char token = 0;
  for (std::int64_t chunk = 0; ::read(go, &token, 1) == 1; ++chunk) {
    for (const ChunkSource channel : {ChunkSource::you, ChunkSource::others}) {
      for (int i = 0; i < kChunk; ++i) piece[i] = sentSample(channel, chunk * kChunk + i);
      recorder.append(piece, channel);
    }
    if (::write(ack, &token, 1) != 1) break;
  }
  ::_exit(0);
}

// A recorder in a child process, killed with SIGKILL once it has answered
// `acknowledged` of the `allowed` chunks it may append.
void killRecorderChild(const fs::path& root, int allowed, int acknowledged) {
  int go[2];
  int ack[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ack), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(go[1]);
    ::close(ack[0]);
    runRecorderChild(root, go[0], ack[1]);
  }
  ::close(go[0]);
  ::close(ack[1]);
  const std::string tokens(static_cast<std::size_t>(allowed), 'g');
  ASSERT_EQ(::write(go[1], tokens.data(), tokens.size()), static_cast<ssize_t>(tokens.size()));
  char token = 0;
  for (int answered = 0; answered < acknowledged; ++answered) ASSERT_EQ(::read(ack[0], &token, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ::close(go[1]);
  ::close(ack[0]);
}

using SpoolCrashTest = SpoolTest;

TEST_F(SpoolCrashTest, AKilledRecordingRecoversAPrefixOfWhatWasSent) {
  const struct {
    int allowed;
    int acknowledged;
    const char* moment;
  } cases[] = {
      {5, 5, "within its first second: nothing reached the disk"},
      {31, 31, "waiting for audio after 3.1 s"},
      {400, 150, "while appending, somewhere after 15 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    fs::remove_all(root());
    fs::remove_all(out(""));
    killRecorderChild(root(), c.allowed, c.acknowledged);

    const auto sessions = MeetingAudioRecorder::interruptedSessions(root());
    ASSERT_EQ(sessions.size(), 1u);
    const auto outcome =
        MeetingAudioRecorder::finalizeInterrupted(sessions[0], root(), wavPerChannel(), out("mix.wav"));
    if (c.allowed * kChunk < kSecond) {
      EXPECT_TRUE(outcome.empty);
      EXPECT_FALSE(outcome.isComplete());
      EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(root()).empty()) << "resolved";
      continue;
    }
    EXPECT_TRUE(outcome.isComplete()) << outcome.firstFailure.value_or("");
    MeetingAudioRecorder::resolve(sessions[0], root());
    EXPECT_TRUE(MeetingAudioRecorder::interruptedSessions(root()).empty());

    for (const ChunkSource channel : {ChunkSource::you, ChunkSource::others}) {
      const auto recovered = readWavFile(out(std::string(rawValue(channel)) + ".wav")).samples;
      // Appends answered were written up to the last whole second; a kill
      // loses at most the second still buffered.
      EXPECT_GE(recovered.size(), static_cast<std::size_t>(c.acknowledged * kChunk / kSecond * kSecond));
      ASSERT_LE(recovered.size(), static_cast<std::size_t>(c.allowed * kChunk));
      std::vector<float> sent(recovered.size());
      for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = sentSample(channel, static_cast<std::int64_t>(i));
      EXPECT_EQ(recovered, asWavSamples(sent)) << rawValue(channel);
    }
  }
}

TEST_F(SpoolCrashTest, WrittenAudioIsFlushedToStorageOnACadenceAndWhenClosing) {
  auto quiet = std::make_unique<MeetingAudioRecorder>(root(), "doc_1", kSecond, Date{}, "off", 0ms);
  quiet->append(ramp(2 * kSecond, 0.1f), ChunkSource::you);
  EXPECT_EQ(quiet->completedSyncs(), 0) << "no flushing while it is off";
  quiet->closeWithoutFinalizing();
  EXPECT_EQ(quiet->completedSyncs(), 1) << "closing flushes all the same";

  auto recorder = std::make_unique<MeetingAudioRecorder>(root(), "doc_1", kSecond, Date{}, "on", 100ms);
  recorder->append(ramp(kSecond, 0.1f), ChunkSource::you);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (recorder->completedSyncs() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(recorder->completedSyncs(), 1) << "flushed in the background without a request";
  const std::int64_t before = recorder->completedSyncs();
  recorder->append(ramp(100, 0.1f), ChunkSource::you);
  recorder->finalize(wavPerChannel(), std::nullopt);
  EXPECT_GT(recorder->completedSyncs(), before) << "finalizing flushes the last samples";
}

}  // namespace
}  // namespace tessary::capture
