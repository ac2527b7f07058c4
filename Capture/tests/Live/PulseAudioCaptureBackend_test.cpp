// Dictation capture against the test PulseAudio daemon: a tone played into
// the test's microphone comes back through the capture session.
#include "Capture/Live/PulseAudioCaptureBackend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "Capture/Live/CaptureSession.h"
#include "LiveAudioTestSupport.h"

namespace tessary {
namespace {

using namespace testing;

class MicrophoneCapture : public LiveAudioTest {
 protected:
  std::shared_ptr<CaptureSession> session =
      CaptureSession::make(std::make_shared<PulseAudioCaptureBackend>(4096), [] { return nullptr; });
};

TEST_F(MicrophoneCapture, RecordsWhatIsPlayedAsSampleCountedChunks) {
  const auto tone = makeToneFile(scratch_, "tone.wav", 0.3, 0.5, 0);
  auto stream = session->startDictation();
  session->waitForDevices();
  ASSERT_TRUE(session->isRunning());
  std::vector<PCMChunk> chunks;
  {
    Playback playing(microphoneInput(), tone);
    chunks = readChunks(*stream, [](const auto& chunks) { return heardThenQuiet(joined(chunks), 0.3); });
  }
  session->stop();
  const auto rest = readToEnd(*stream);  // the buffered chunks, then the end
  chunks.insert(chunks.end(), rest.begin(), rest.end());

  expectSampleCountingChunks(chunks, ChunkSource::mixed);
  const auto samples = joined(chunks);
  ASSERT_TRUE(heardThenQuiet(samples, 0.3)) << "the tone did not come back";
  EXPECT_LT(windowLevels(samples).front(), 0.001) << "silence before the tone";
  EXPECT_NEAR(voicedSeconds(samples), 0.5, 0.1);
  EXPECT_GT(loudestLevel(samples), 0.2);
}

TEST_F(MicrophoneCapture, EachCaptureStartsItsTimeLineAtZero) {
  PulseAudioCaptureBackend backend(1024);
  for (int capture = 0; capture < 2; ++capture) {
    auto stream = Channel<PCMChunk>::make();
    backend.start(CaptureSource::live, [stream](PCMChunk chunk) { stream->send(std::move(chunk)); });
    const auto chunks = readChunks(*stream, [](const auto& chunks) { return chunks.size() >= 3; });
    backend.stop();
    backend.stop();  // a second stop finds nothing to do
    ASSERT_EQ(chunks.size(), 3u);
    expectSampleCountingChunks(chunks, ChunkSource::mixed);
  }
}

TEST_F(MicrophoneCapture, UsesTheServersDefaultSourceWhenNoneIsNamed) {
  ::unsetenv("PULSE_SOURCE");
  PulseAudioCaptureBackend backend(4096);
  auto stream = Channel<PCMChunk>::make();
  backend.start(CaptureSource::live, [stream](PCMChunk chunk) { stream->send(std::move(chunk)); });
  const auto chunks = readChunks(*stream, [](const auto& chunks) { return chunks.size() >= 2; });
  backend.stop();
  ASSERT_EQ(chunks.size(), 2u);
  expectSampleCountingChunks(chunks, ChunkSource::mixed);
}

TEST_F(MicrophoneCapture, RefusesAnImportWithoutDisturbingTheRunningCapture) {
  PulseAudioCaptureBackend backend(1024);
  auto stream = Channel<PCMChunk>::make();
  backend.start(CaptureSource::live, [stream](PCMChunk chunk) { stream->send(std::move(chunk)); });
  try {
    backend.start(CaptureSource::importFile, [](PCMChunk) {});
    FAIL() << "an import was captured";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
    EXPECT_EQ(error.message(), "PulseAudioCaptureBackend captures live microphone only; got importFile");
  }
  // Chunks keep arriving from the first capture.
  const auto chunks = readChunks(*stream, [](const auto& chunks) { return chunks.size() >= 3; });
  backend.stop();
  EXPECT_EQ(chunks.size(), 3u);
}

TEST_F(MicrophoneCapture, StartFailuresNameTheMissingPiece) {
  struct {
    const char* variable;
    const char* value;
    const char* messagePrefix;
  } cases[] = {
      {"PULSE_SOURCE", "tessary_no_such_source", "No active audio input device"},
      {"PULSE_SERVER", "unix:/nonexistent/tessary/native",
       "Audio server unavailable (is PulseAudio running?): "},
  };
  for (const auto& c : cases) {
    ScopedEnvironment broken(c.variable, c.value);
    PulseAudioCaptureBackend backend(4096);
    try {
      backend.start(CaptureSource::live, [](PCMChunk) {});
      ADD_FAILURE() << c.variable << "=" << c.value << " started";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_TRUE(error.message().starts_with(c.messagePrefix)) << error.message();
    }
  }
}

TEST(CanonicalFragmentFrames, KeepsTheTapBuffersDuration) {
  EXPECT_EQ(canonicalFragmentFrames(4096, 48000), 1365u);
  EXPECT_EQ(canonicalFragmentFrames(4096, 44100), 1486u);
  EXPECT_EQ(canonicalFragmentFrames(4096, 16000), 4096u);
  EXPECT_EQ(canonicalFragmentFrames(1, 192000), 1u);
  EXPECT_EQ(canonicalFragmentFrames(4096, 0), 4096u);
}

}  // namespace
}  // namespace tessary
