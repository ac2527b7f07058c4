// The two-channel meeting capture against the test PulseAudio daemon: speech
// played into the speakers arrives as "others", a tone played into the
// microphone as "you", each on its own sample-counted time line.
#include "Capture/Live/MeetingCaptureController.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "Capture/Decoding/FileDecoding.h"
#include "Capture/Live/CaptureSession.h"
#include "Capture/Live/PulseAudioCaptureBackend.h"
#include "Capture/Live/TaggedSourceEmitter.h"
#include "Core/Log/Log.h"
#include "LiveAudioTestSupport.h"

namespace tessary {
namespace {

using namespace testing;

class MeetingCapture : public LiveAudioTest {};

std::vector<PCMChunk> only(const std::vector<PCMChunk>& chunks, ChunkSource source) {
  std::vector<PCMChunk> picked;
  for (const auto& chunk : chunks) {
    if (chunk.source == source) picked.push_back(chunk);
  }
  return picked;
}

TEST_F(MeetingCapture, DeliversYouAndOthersAsSeparateTaggedStreams) {
  const auto speech = makeSpeechFile(scratch_, "speech.wav", "The quarterly numbers look good.");
  const auto tone = makeToneFile(scratch_, "tone.wav", 0.1, 0.4, 0);
  // What the speech holds, measured on the file itself.
  const double speechVoiced = voicedSeconds(joined(AudioPCM::decodeFile(speech)));
  ASSERT_GT(speechVoiced, 0.5);

  auto session =
      CaptureSession::make(std::make_shared<PulseAudioCaptureBackend>(4096), MeetingCaptureFactory::system());
  auto stream = session->startMeetingAwaitingOpen();
  ASSERT_TRUE(session->isRunning());
  std::vector<PCMChunk> chunks;
  {
    Playback speaking(speakers(), speech);
    Playback toning(microphoneInput(), tone);
    chunks = readChunks(*stream, [&](const auto& chunks) {
      return heardThenQuiet(joined(only(chunks, ChunkSource::you)), 0.4) &&
             heardThenQuiet(joined(only(chunks, ChunkSource::others)), 0.4);
    });
  }
  EXPECT_TRUE(session->meetingChannelHealth().healthy());
  session->stop();
  const auto rest = readToEnd(*stream);  // the buffered chunks, then the end
  chunks.insert(chunks.end(), rest.begin(), rest.end());

  const auto you = only(chunks, ChunkSource::you);
  const auto others = only(chunks, ChunkSource::others);
  ASSERT_EQ(you.size() + others.size(), chunks.size()) << "every chunk is tagged you or others";
  expectSampleCountingChunks(you, ChunkSource::you);
  expectSampleCountingChunks(others, ChunkSource::others);
  // Each channel holds its own sound only: nothing is mixed.
  EXPECT_NEAR(voicedSeconds(joined(you)), 0.4, 0.1);
  EXPECT_NEAR(voicedSeconds(joined(others)), speechVoiced, 0.15);
}

TEST_F(MeetingCapture, StartFailuresNameTheMissingPieceAndLeaveNothingRunning) {
  struct {
    const char* variable;
    const char* value;
    const char* message;
  } cases[] = {
      {"PULSE_SINK", "tessary_no_such_sink", "No monitor source available for system-audio capture"},
      {"PULSE_SOURCE", "tessary_no_such_source", "No active audio input device"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment missing(c.variable, c.value);
    MeetingCaptureController controller(4096);
    try {
      controller.start([](PCMChunk) {});
      ADD_FAILURE() << c.variable << "=" << c.value << " started";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_EQ(recordingsOnTestDevices(), 0) << c.variable;
  }
}

TEST_F(MeetingCapture, AnUnreachableServerIsNamed) {
  ScopedEnvironment unreachable("PULSE_SERVER", "unix:/nonexistent/tessary/native");
  MeetingCaptureController controller(4096);
  try {
    controller.start([](PCMChunk) {});
    FAIL() << "started without a server";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.message().starts_with("Audio server unavailable (is PulseAudio running?): "))
        << error.message();
  }
}

TEST_F(MeetingCapture, ASystemAudioStreamThatDiesIsReportedWhileTheMicrophoneGoesOn) {
  std::mutex linesMutex;
  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) {
    std::lock_guard lock(linesMutex);
    lines.emplace_back(line);
  });
  MeetingCaptureController controller(1024);
  auto stream = Channel<PCMChunk>::make();
  controller.start([stream](PCMChunk chunk) { stream->send(std::move(chunk)); });
  const auto started = std::chrono::steady_clock::now();
  auto chunks =
      readChunks(*stream, [](const auto& chunks) { return only(chunks, ChunkSource::others).size() >= 2; });
  EXPECT_TRUE(controller.channelHealth().healthy());
  EXPECT_EQ(recordingsOnTestDevices(), 2);

  removeSpeakers();
  for (int attempt = 0; attempt < 250 && controller.channelHealth().healthy(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto health = controller.channelHealth();
  ASSERT_TRUE(health.othersFailure.has_value()) << "the dead system-audio stream was not noticed";
  EXPECT_FALSE(health.youFailure.has_value());

  // The microphone keeps delivering past the moment the failure was seen.
  const double failedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto wanted = static_cast<std::size_t>((failedAt + 0.2) * 16000);
  const auto rest = readChunks(*stream, [&](const auto& later) {
    return sampleCount(only(chunks, ChunkSource::you)) + sampleCount(only(later, ChunkSource::you)) >= wanted;
  });
  EXPECT_GE(sampleCount(only(chunks, ChunkSource::you)) + sampleCount(only(rest, ChunkSource::you)), wanted);
  controller.stop();
  EXPECT_EQ(recordingsOnTestDevices(), 0);

  std::lock_guard lock(linesMutex);
  const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("system-audio stream of the meeting stopped") != std::string::npos;
  });
  EXPECT_TRUE(logged);
}

TEST(TaggedSourceEmitter, EachChannelCountsItsOwnSamples) {
  std::vector<PCMChunk> delivered;
  auto emitter = std::make_shared<TaggedSourceEmitter>([&](PCMChunk chunk) { delivered.push_back(chunk); });
  for (int i = 0; i < 3; ++i) emitter->emitYou(std::vector<float>(1600, 0.1f));
  for (int i = 0; i < 2; ++i) emitter->emitOthers(std::vector<float>(1600, 0.2f));
  emitter->emitYou({});  // an empty batch is dropped
  emitter->emitYou(std::vector<float>(10, 0.1f));
  emitter->emitOthers(std::vector<float>(10, 0.2f));

  ASSERT_EQ(delivered.size(), 7u);
  EXPECT_DOUBLE_EQ(delivered[5].timestamp, 0.3);
  EXPECT_EQ(delivered[5].source, ChunkSource::you);
  EXPECT_DOUBLE_EQ(delivered[6].timestamp, 0.2);
  EXPECT_EQ(delivered[6].source, ChunkSource::others);
  EXPECT_EQ(delivered[6].format, AudioFormat::pcm16kMono());
}

}  // namespace
}  // namespace tessary
