#include "Capture/Live/CaptureSession.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "Capture/Live/FileURL.h"
#include "FakeCaptures.h"
#include "LiveAudioTestSupport.h"

namespace tessary {
namespace {

using testing::chunkOf;
using testing::FakeBackend;
using testing::FakeMeeting;
using testing::Gate;
using testing::StartScript;

class CaptureSessionTest : public ::testing::Test {
 protected:
  void TearDown() override { session->waitForDevices(); }

  // The script the next meeting capture's start follows.
  void scriptNextMeeting(StartScript script) {
    std::lock_guard lock(mutex_);
    nextMeetingScript_ = std::move(script);
  }
  std::shared_ptr<FakeMeeting> meeting(std::size_t index) {
    std::lock_guard lock(mutex_);
    return index < meetings_.size() ? meetings_[index] : nullptr;
  }

  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<CaptureSession> session = CaptureSession::make(backend, [this] {
    std::lock_guard lock(mutex_);
    auto made = std::make_shared<FakeMeeting>();
    if (nextMeetingScript_) made->scriptNextStart(*std::exchange(nextMeetingScript_, std::nullopt));
    meetings_.push_back(made);
    return made;
  });

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<FakeMeeting>> meetings_;
  std::optional<StartScript> nextMeetingScript_;
};

TEST_F(CaptureSessionTest, ASecondDictationEndsTheFirstStream) {
  auto first = session->startDictation();
  session->waitForDevices();
  ASSERT_TRUE(backend->emit(chunkOf(0.1f)));

  auto second = session->startDictation();
  session->waitForDevices();
  ASSERT_TRUE(backend->emit(chunkOf(0.2f)));

  EXPECT_EQ(first->next(), chunkOf(0.1f));
  EXPECT_FALSE(first->next().has_value());
  EXPECT_EQ(second->next(), chunkOf(0.2f));
  EXPECT_EQ(session->generation(), 2);
  EXPECT_TRUE(session->isRunning());
  // The stops of the first capture ran before the second start.
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"stop", "start", "stop", "stop", "start"}));
  EXPECT_TRUE(backend->running());
}

TEST_F(CaptureSessionTest, ALateStopCannotEndTheNextCapture) {
  session->startDictation();
  session->waitForDevices();
  auto slowStops = std::make_shared<Gate>();
  backend->gateStops(slowStops);

  auto second = session->startDictation();
  slowStops->waitUntilEntered();
  EXPECT_EQ(backend->calls().back(), "stop");  // the new start waits behind the stop
  backend->gateStops(nullptr);
  slowStops->open();
  session->waitForDevices();

  EXPECT_EQ(backend->calls().back(), "start");
  EXPECT_TRUE(backend->running());
  ASSERT_TRUE(backend->emit(chunkOf(0.3f)));
  EXPECT_EQ(second->next(), chunkOf(0.3f));
}

TEST_F(CaptureSessionTest, StopOnAnIdleSessionStillStopsTheBackend) {
  session->stop();
  session->waitForDevices();
  EXPECT_EQ(backend->calls(), std::vector<std::string>{"stop"});
  EXPECT_EQ(session->generation(), 1);
  EXPECT_FALSE(session->isRunning());
}

TEST_F(CaptureSessionTest, StopEndsTheStreamAndTheBackend) {
  auto stream = session->startDictation();
  session->waitForDevices();
  session->stop();
  EXPECT_FALSE(stream->next().has_value());
  EXPECT_FALSE(session->isRunning());
  session->waitForDevices();
  EXPECT_FALSE(backend->running());
}

TEST(CaptureSessionStub, StubBackendGivesAnEmptyStreamAndIdleSession) {
  auto session = CaptureSession::make(std::make_shared<StubAudioCaptureBackend>(),
                                      [] { return std::make_shared<StubMeetingCapture>(); });
  auto stream = session->startDictation();
  EXPECT_TRUE(session->isRunning());
  EXPECT_FALSE(stream->next().has_value());
  session->waitForDevices();
  EXPECT_FALSE(session->isRunning());
}

TEST(CaptureSessionStub, StubBackendMessageNamesTheLinuxDevices) {
  StubAudioCaptureBackend stub;
  try {
    stub.start(CaptureSource::live, [](PCMChunk) {});
    FAIL() << "the stub started";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::notImplemented);
    EXPECT_EQ(error.message(),
              "AudioCaptureBackend.start (binds to the PulseAudio default source / default sink monitor)");
  }
}

TEST_F(CaptureSessionTest, AFailedStartOfAnEarlierCaptureLeavesTheLaterOneRunning) {
  auto slowFailure = std::make_shared<Gate>();
  backend->scriptNextStart({slowFailure, std::make_exception_ptr(TessaryError::unsupported("no device"))});
  auto first = session->startDictation();
  slowFailure->waitUntilEntered();

  auto second = session->startDictation();
  slowFailure->open();
  session->waitForDevices();

  EXPECT_FALSE(first->next().has_value());
  EXPECT_TRUE(session->isRunning());
  ASSERT_TRUE(backend->emit(chunkOf(0.4f)));
  EXPECT_EQ(second->next(), chunkOf(0.4f));
}

TEST_F(CaptureSessionTest, MeetingChunksArriveTaggedAndCancellingStopsTheCapture) {
  auto stream = session->startMeeting();
  session->waitForDevices();
  auto capture = meeting(0);
  ASSERT_TRUE(capture);
  ASSERT_TRUE(capture->emit(chunkOf(0.1f, ChunkSource::you)));
  ASSERT_TRUE(capture->emit(chunkOf(0.2f, ChunkSource::others)));
  EXPECT_EQ(stream->next(), chunkOf(0.1f, ChunkSource::you));
  EXPECT_EQ(stream->next(), chunkOf(0.2f, ChunkSource::others));

  stream->cancel();
  session->waitForDevices();
  EXPECT_FALSE(capture->running());
  EXPECT_EQ(capture->calls(), (std::vector<std::string>{"start", "stop"}));
}

TEST_F(CaptureSessionTest, AMeetingThatFailsToOpenEndsItsStream) {
  scriptNextMeeting(
      {nullptr, std::make_exception_ptr(TessaryError::unsupported("No active audio input device"))});
  auto stream = session->startMeeting();
  EXPECT_FALSE(stream->next().has_value());
  session->waitForDevices();
  EXPECT_FALSE(session->isRunning());
}

TEST_F(CaptureSessionTest, AwaitingOpenPassesTheStartErrorOn) {
  const auto error = TessaryError::unsupported("No monitor source available for system-audio capture");
  scriptNextMeeting({nullptr, std::make_exception_ptr(error)});
  try {
    session->startMeetingAwaitingOpen();
    FAIL() << "the meeting opened";
  } catch (const TessaryError& thrown) {
    EXPECT_EQ(thrown, error);
  }
  EXPECT_FALSE(session->isRunning());
  EXPECT_EQ(meeting(0)->calls(), (std::vector<std::string>{"start", "stop"}));
}

TEST_F(CaptureSessionTest, AwaitingOpenReturnsARunningMeeting) {
  auto stream = session->startMeetingAwaitingOpen();
  EXPECT_TRUE(session->isRunning());
  auto capture = meeting(0);
  ASSERT_TRUE(capture->running());
  ASSERT_TRUE(capture->emit(chunkOf(0.5f, ChunkSource::others)));
  EXPECT_EQ(stream->next(), chunkOf(0.5f, ChunkSource::others));

  capture->setHealth({std::nullopt, "Entity killed"});
  EXPECT_EQ(session->meetingChannelHealth().othersFailure, "Entity killed");

  session->stop();
  EXPECT_FALSE(stream->next().has_value());
  EXPECT_TRUE(session->meetingChannelHealth().healthy());
  session->waitForDevices();
  EXPECT_FALSE(capture->running());
}

TEST_F(CaptureSessionTest, AStopWhileAwaitingOpenWinsOverTheOpeningMeeting) {
  auto slowOpen = std::make_shared<Gate>();
  scriptNextMeeting({slowOpen, nullptr});
  auto opening = std::async(std::launch::async, [&] { return session->startMeetingAwaitingOpen(); });
  slowOpen->waitUntilEntered();
  EXPECT_FALSE(session->isRunning());  // nothing is written while it waits

  auto dictation = session->startDictation();
  slowOpen->open();
  auto stream = opening.get();

  EXPECT_FALSE(stream->next().has_value());
  EXPECT_FALSE(meeting(0)->running());
  EXPECT_TRUE(session->isRunning());
  session->waitForDevices();
  ASSERT_TRUE(backend->emit(chunkOf(0.6f)));
  EXPECT_EQ(dictation->next(), chunkOf(0.6f));
}

TEST_F(CaptureSessionTest, ImportRefusesLocationsThatAreNotFileURLs) {
  struct {
    const char* location;
    const char* message;
  } cases[] = {
      {"ftp://example.com/talk.wav", "importFile expects a file URL, got ftp"},
      {"/tmp/talk.wav", "importFile expects a file URL, got nil"},
      {"talk.wav", "importFile expects a file URL, got nil"},
      {"file://server/share/talk.wav",
       "importFile expects a local file URL, got file://server/share/talk.wav"},
  };
  for (const auto& c : cases) {
    try {
      session->importFileURL(c.location);
      ADD_FAILURE() << c.location << " was accepted";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput) << c.location;
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST_F(CaptureSessionTest, ImportDecodesTheFileWithoutTouchingTheRunningCapture) {
  testing::ScratchFolder folder;
  // 2.5 s at 44.1 kHz: blocks of one second, then the resampler's flush.
  const auto file = folder / "a talk.wav";
  ASSERT_EQ(testing::runCommand("sox -n -r 44100 -c 2 -b 16 " + testing::quoted(file.string()) +
                                " synth 2.5 sine 300 vol 0.5")
                .status,
            0);
  auto dictation = session->startDictation();
  const auto generation = session->generation();

  std::string url = "file://" + file.string();
  url.replace(url.find(' '), 1, "%20");
  auto stream = session->importFileURL(url);
  std::vector<PCMChunk> chunks;
  while (auto chunk = stream->next()) chunks.push_back(std::move(*chunk));

  ASSERT_GE(chunks.size(), 3u);
  testing::expectSampleCountingChunks(chunks, ChunkSource::mixed);
  EXPECT_NEAR(static_cast<double>(chunks[0].samples.size()), 16000, 64);
  EXPECT_NEAR(static_cast<double>(testing::sampleCount(chunks)), 40000, 64);
  EXPECT_TRUE(session->isRunning());
  EXPECT_EQ(session->generation(), generation);
}

TEST_F(CaptureSessionTest, ImportPassesDecodingErrorsOn) {
  EXPECT_THROW(session->importFileURL("FILE:///nonexistent/talk.wav"), TessaryError);
  EXPECT_THROW(session->importFile("/nonexistent/talk.wav"), TessaryError);
}

TEST(FileURL, LocalPathOfFileURL) {
  struct {
    const char* url;
    std::optional<std::filesystem::path> path;
  } cases[] = {
      {"file:///tmp/a%20b.wav", "/tmp/a b.wav"},
      {"file://localhost/x.wav", "/x.wav"},
      {"file:/x.wav", "/x.wav"},
      {"File:///x.wav?query#part", "/x.wav"},
      {"file://server/x.wav", std::nullopt},
      {"file:///x%2", std::nullopt},
      {"file:///x%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:relative.wav", std::nullopt},
      {"ftp:///x.wav", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(localPathOfFileURL(c.url), c.path) << c.url;
}

}  // namespace
}  // namespace tessary
