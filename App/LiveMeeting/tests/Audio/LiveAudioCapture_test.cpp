// The capture port over a capture session with stand-in devices.
#include "App/LiveMeeting/Audio/LiveAudioCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Capture/tests/Live/FakeCaptures.h"
#include "Core/Runtime/Task.h"

namespace tessary::live {
namespace {

using tessary::testing::chunkOf;
using tessary::testing::FakeBackend;
using tessary::testing::FakeMeeting;

TEST(LiveAudioCaptureTest, AnUtteranceIsEveryChunkInOrderUntilAnotherCallerStops) {
  auto backend = std::make_shared<FakeBackend>();
  auto capture = std::make_shared<LiveAudioCapture>(
      CaptureSession::make(backend, [] { return std::make_shared<FakeMeeting>(); }));
  Task<PCMBuffer> utterance = spawnThread([capture] { return capture->captureUtterance(); });
  capture->session()->waitForDevices();
  while (!backend->running()) std::this_thread::yield();
  ASSERT_TRUE(backend->emit(chunkOf(0.25f)));
  ASSERT_TRUE(backend->emit(PCMChunk{{0.5f, 0.75f}, AudioFormat{48000, 2}, 0, ChunkSource::mixed}));
  capture->stop();
  const PCMBuffer buffer = utterance.get();
  EXPECT_EQ(buffer.format, AudioFormat::pcm16kMono());
  ASSERT_EQ(buffer.samples.size(), 162u);
  EXPECT_EQ(buffer.samples[0], 0.25f);
  EXPECT_EQ(buffer.samples[161], 0.75f);
}

TEST(LiveAudioCaptureTest, AMeetingThatCannotStartThrowsInsteadOfEndingTheStream) {
  auto meeting = std::make_shared<FakeMeeting>();
  meeting->scriptNextStart({nullptr, std::make_exception_ptr(TessaryError::unsupported("no system audio"))});
  LiveAudioCapture capture(CaptureSession::make(std::make_shared<FakeBackend>(), [meeting] { return meeting; }));
  EXPECT_THROW(capture.stream(), TessaryError);

  auto working = std::make_shared<FakeMeeting>();
  LiveAudioCapture open(CaptureSession::make(std::make_shared<FakeBackend>(), [working] { return working; }));
  ChunkStream chunks = open.stream();
  EXPECT_TRUE(working->running());
  working->emit(chunkOf(0.1f, ChunkSource::others));
  open.stop();
  EXPECT_EQ(chunks->next()->source, ChunkSource::others);
}

}  // namespace
}  // namespace tessary::live
