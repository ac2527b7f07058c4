// Rolling dictation over the real speech toolkit (PocketSphinx with the
// installed en-US model) on speech synthesised by espeak-ng: two sentences
// with a pause between them. The first can only be locked when the live and
// re-heard word times agree with the audio, for every utterance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Capture/Decoding/FileDecoding.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Text/Text.h"
#include "RollingTestSupport.h"
#include "Transcription/Rolling/RehearWords.h"
#include "Transcription/Rolling/RollingDictation.h"
#include "Transcription/Rolling/SileroPauseDetector.h"
#include "Transcription/Rolling/UnifiedLiveRecognizer.h"
#include "Transcription/Toolkit/PocketSphinxToolkit.h"
#include "Transcription/Transcribers/UnifiedTranscriber.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

class RollingPocketSphinx : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit = speechkit::makePocketSphinxToolkit();
    if (!toolkit->installedModelReadiness("en").isReady())
      GTEST_SKIP() << "no PocketSphinx en-US model installed";
    folder = fs::temp_directory_path() / ("rolling-sphinx-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }

  // Speech synthesised from SSML, decoded to 16 kHz mono chunks of 0.1 s.
  std::vector<PCMChunk> speak(const std::string& ssml) {
    const fs::path wav = folder / "speech.wav";
    const std::string command =
        "espeak-ng -v en-us -s 150 -m -w '" + wav.string() + "' '" + ssml + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    if (status != 0 || !fs::exists(wav)) {
      ADD_FAILURE() << "espeak-ng failed: " << command;
      return {};
    }
    return AudioPCM::decodeFile(wav, 0.1);
  }

  std::shared_ptr<speechkit::SpeechToolkit> toolkit;
  fs::path folder;
};

TEST_F(RollingPocketSphinx, LocksTheFirstSentenceAndLeavesTheLastAsTheTail) {
  const auto chunks = speak(
      "<speak>Hello world. <break time=\"1000ms\"/> Good morning everyone. <break time=\"1000ms\"/></speak>");
  ASSERT_FALSE(chunks.empty());

  auto model = std::make_shared<UnifiedModel>(toolkit, ResourceScheduler::shared().shared_from_this());
  auto transcriber = std::make_shared<UnifiedTranscriber>(UnifiedLanguage::en, model);
  auto recorder = std::make_shared<rolling_test::Recorder>();

  RollingDictation::Configuration config;
  config.live = UnifiedLiveRecognizer::start(UnifiedLanguage::en, model);
  config.pauses = SileroPauseDetector::start();
  auto rehearsStarted = std::make_shared<std::atomic<int>>(0);
  config.rehear = [transcriber, rehearsStarted](std::vector<float> samples, double start) {
    ++*rehearsStarted;
    return rehearWords(*transcriber, samples, start);
  };
  config.clean = [](const std::string& text) { return text::uppercased(text); };
  config.warm = [] {};
  config.log = [recorder](const std::string& line) { recorder->log(line); };
  config.onEvent = [recorder](const RollingEvent& event) { recorder->event(event); };
  RollingDictation dictation(std::move(config));

  // Speech arrives in real time, so a step's re-hear is usually done before
  // much more audio comes: let each finish before feeding on.
  for (const auto& chunk : chunks) {
    dictation.feed(chunk.samples);
    int started = 0;
    do {
      started = *rehearsStarted;
      ASSERT_TRUE(recorder->waitForLineCount("re-heard", static_cast<std::size_t>(started)));
    } while (started != *rehearsStarted);
  }
  const RollingResult result = dictation.release();

  std::string log;
  for (const auto& line : recorder->lines()) log += line + "\n";
  SCOPED_TRACE(log);
  EXPECT_EQ(recorder->count<RollingEvent::Live>(), chunks.size());
  // How the recogniser splits its words into sentences depends on where the
  // steps fell, which a loaded machine shifts; what must hold is that the
  // first sentence locks on its own and the last one is left as the tail.
  ASSERT_GE(result.rawParts.size(), 2u) << result.raw();
  for (const auto& part : result.rawParts) EXPECT_THAT(part, ::testing::EndsWith("."));
  for (std::size_t i = 0; i < result.rawParts.size(); ++i) {
    EXPECT_EQ(result.cleanedParts[i], text::uppercased(result.rawParts[i]));
  }
  EXPECT_EQ(recorder->events().back(), RollingEvent::tailCleaned(text::uppercased(result.rawParts.back())));
  const auto locked = recorder->all<RollingEvent::Locked>();
  ASSERT_GE(locked.size(), 1u);
  EXPECT_LT(locked[0].end, 2.5) << "the first sentence ends before the first pause is over";
  EXPECT_EQ(locked.size(), result.rawParts.size() - 1);
}

}  // namespace
}  // namespace tessary
