// The window's rolling dictation services: the "dictation.rolling" switch, the
// engine choice, and the live recogniser, pause detector and re-hear over
// the streamed road's microphone on the test sound server with the installed
// PocketSphinx model (espeak-ng speaks into the microphone).
#include "App/Shell/Composition/WindowRollingServices.h"

#include <gtest/gtest.h>

#include <chrono>

#include "App/Shell/Composition/WindowDictationServices.h"
#include "App/Shell/tests/Composition/ThrowawayLibrary.h"
#include "Capture/tests/Live/LiveAudioTestSupport.h"
#include "Transcription/Toolkit/SpeechToolkit.h"

namespace tessary::window {
namespace {

TEST(WindowRollingChoice, TheSwitchIsOnUnlessStoredAsFalseAndOnlyUnifiedLanguagesRoll) {
  testing::ensureApplication();
  testing::ThrowawayLibrary library("window-rolling");
  ASSERT_TRUE(library.ready());
  WindowRollingServices rolling;

  EXPECT_TRUE(rolling.rollingEnabled()) << "on when never stored";
  struct Case {
    json::Json stored;
    bool enabled;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}, Case{"false", true}, Case{0, true}}) {
    library.preferences().set("dictation.rolling", c.stored);
    EXPECT_EQ(rolling.rollingEnabled(), c.enabled) << c.stored.dump();
  }

  EXPECT_TRUE(rolling.routesToUnifiedEngine("en"));
  EXPECT_TRUE(rolling.routesToUnifiedEngine("de"));
  EXPECT_FALSE(rolling.routesToUnifiedEngine("ja"));
  EXPECT_THROW(rolling.startRecognizer("ja"), std::exception) << "never a recogniser of another engine";
  EXPECT_TRUE(rolling.startPauseDetector());
}

class WindowRollingMicrophone : public tessary::testing::LiveAudioTest {};

TEST_F(WindowRollingMicrophone, SpeechFromTheDictationMicrophoneIsHeardLiveAndReheard) {
  if (!speechkit::SpeechToolkit::shared()->installedModelReadiness("en").isReady()) {
    GTEST_SKIP() << "no PocketSphinx en-US model installed";
  }
  const auto speech = tessary::testing::makeSpeechFile(scratch_, "speech.wav", "hello world. good morning everyone.");
  WindowDictationServices microphone;
  WindowRollingServices rolling;
  const PCMChunkStream stream = microphone.openMicrophone();
  const auto recognizer = rolling.startRecognizer("en");
  const auto pauses = rolling.startPauseDetector();
  ASSERT_TRUE(recognizer && pauses);

  std::vector<float> samples;
  std::vector<RollingWord> live;
  std::vector<double> ends;
  {
    tessary::testing::Playback playing(microphoneInput(), speech);
    // The speech lasts about three seconds; a second of silence follows it.
    while (samples.size() < 16000 * 5) {
      const auto chunk = stream->next();
      ASSERT_TRUE(chunk) << "the microphone ended early";
      ASSERT_EQ(chunk->format.sampleRate, 16000) << "the rolling road takes 16 kHz mono";
      samples.insert(samples.end(), chunk->samples.begin(), chunk->samples.end());
      live = recognizer->append(chunk->samples);
      const auto found = pauses->pauses(chunk->samples);
      ends.insert(ends.end(), found.begin(), found.end());
    }
  }
  microphone.stopMicrophone();
  live = recognizer->finish();

  EXPECT_FALSE(live.empty()) << "the live recogniser heard nothing";
  EXPECT_FALSE(ends.empty()) << "no end of speech was found";
  const auto reheard = rolling.rehear(samples, 2.0, "en");
  ASSERT_FALSE(reheard.empty()) << "the re-hear heard nothing";
  EXPECT_TRUE(reheard.front().offline);
  EXPECT_GE(reheard.front().start, 2.0) << "re-heard words sit on the dictation's time line";
}

}  // namespace
}  // namespace tessary::window
