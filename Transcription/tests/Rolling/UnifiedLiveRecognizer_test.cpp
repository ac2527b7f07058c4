#include "Transcription/Rolling/UnifiedLiveRecognizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <utility>

#include "RollingTestSupport.h"
#include "Transcription/Rolling/RehearWords.h"

namespace tessary {
namespace {

using rolling_test::heard;
using rolling_test::live;
using speechkit::TokenTiming;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A streaming recogniser that settles the tokens it is told to at each processing.
class FakeStreaming final : public speechkit::StreamingRecognizer {
 public:
  void loadModels(const std::filesystem::path&) override {}
  void downloadAndLoadModels(const std::filesystem::path&, const speechkit::ProgressHandler&) override {}
  void reset() override {
    ++resets;
    if (failReset) throw std::runtime_error("reset failed");
    untaken.clear();
  }
  void append(const PCMBuffer& buffer) override {
    if (failAppend) throw std::runtime_error("append failed");
    appendedSamples += buffer.samples.size();
    EXPECT_EQ(buffer.format, AudioFormat::pcm16kMono());
  }
  void processBufferedAudio() override {
    if (failProcess) throw std::runtime_error("processing failed");
    if (script.empty()) return;
    untaken.insert(untaken.end(), script.front().begin(), script.front().end());
    script.pop_front();
  }
  std::string partialTranscript() const override { return {}; }
  std::vector<TokenTiming> takeTokenTimings() override { return std::exchange(untaken, {}); }
  std::string finish() override {
    ++finishes;
    if (failFinish) throw std::runtime_error("finish failed");
    untaken.insert(untaken.end(), finalTokens.begin(), finalTokens.end());
    return "not used";
  }

  std::deque<std::vector<TokenTiming>> script;  // tokens settled by each processing
  std::vector<TokenTiming> finalTokens;
  std::vector<TokenTiming> untaken;
  std::size_t appendedSamples = 0;
  int resets = 0;
  int finishes = 0;
  bool failReset = false, failAppend = false, failProcess = false, failFinish = false;
};

TokenTiming token(std::string text, double start, double end) {
  return {std::move(text), 0, start, end, 1};
}

class UnifiedLiveRecognizerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeStreaming> manager = std::make_shared<FakeStreaming>();
  const std::vector<float> chunk = rolling_test::silence(0.1);
};

TEST_F(UnifiedLiveRecognizerTest, ReturnsTheWordsOfEveryTokenSoFar) {
  manager->script = {{token(" Hel", 0.0, 0.2), token("lo", 0.2, 0.4)},
                     {token(" world.", 0.5, 0.9), token(" ", 1.0, 1.1), token("\t", 1.1, 1.2)}};
  auto recognizer = UnifiedLiveRecognizer::startOn(manager);
  EXPECT_EQ(manager->resets, 1);

  EXPECT_THAT(recognizer->append(chunk), ElementsAre(live("Hello", 0.0, 0.4)));
  // A word of blanks only is dropped.
  EXPECT_THAT(recognizer->append(chunk), ElementsAre(live("Hello", 0.0, 0.4), live("world.", 0.5, 0.9)));
  EXPECT_EQ(manager->appendedSamples, 2 * chunk.size());
}

TEST_F(UnifiedLiveRecognizerTest, NoSamplesFeedNothing) {
  manager->script = {{token(" Hi", 0.0, 0.3)}};
  auto recognizer = UnifiedLiveRecognizer::startOn(manager);
  EXPECT_THAT(recognizer->append({}), IsEmpty());
  EXPECT_EQ(manager->appendedSamples, 0u);
  EXPECT_THAT(recognizer->append(chunk), ElementsAre(live("Hi", 0.0, 0.3)));
  EXPECT_THAT(recognizer->append({}), ElementsAre(live("Hi", 0.0, 0.3)));
}

TEST_F(UnifiedLiveRecognizerTest, AFailedAppendAddsNoTokens) {
  manager->script = {{token(" Hi", 0.0, 0.3)}, {token(" there", 0.4, 0.7)}};
  auto recognizer = UnifiedLiveRecognizer::startOn(manager);
  ASSERT_THAT(recognizer->append(chunk), ElementsAre(live("Hi", 0.0, 0.3)));
  manager->failProcess = true;
  EXPECT_THROW(recognizer->append(chunk), std::runtime_error);
  manager->failProcess = false;
  EXPECT_THAT(recognizer->append(chunk), ElementsAre(live("Hi", 0.0, 0.3), live("there", 0.4, 0.7)));
}

TEST_F(UnifiedLiveRecognizerTest, FinishFlushesResetsAndLetsTheNextUserIn) {
  manager->script = {{token(" One", 0.0, 0.3)}};
  manager->finalTokens = {token(" two.", 0.4, 0.8)};
  auto recognizer = UnifiedLiveRecognizer::startOn(manager);
  recognizer->append(chunk);
  EXPECT_TRUE(manager->useGate()->isHeld()) << "claimed while dictating";

  EXPECT_THAT(recognizer->finish(), ElementsAre(live("One", 0.0, 0.3), live("two.", 0.4, 0.8)));
  EXPECT_EQ(manager->finishes, 1);
  EXPECT_EQ(manager->resets, 2) << "left clean for its next user";
  EXPECT_FALSE(manager->useGate()->isHeld());
}

TEST_F(UnifiedLiveRecognizerTest, FailuresOfStartAndFinishFailTheCallAndReleaseTheRecognizer) {
  manager->failReset = true;
  EXPECT_THROW(UnifiedLiveRecognizer::startOn(manager), std::runtime_error);
  EXPECT_FALSE(manager->useGate()->isHeld());

  manager->failReset = false;
  auto recognizer = UnifiedLiveRecognizer::startOn(manager);
  manager->failFinish = true;
  EXPECT_THROW(recognizer->finish(), std::runtime_error);
  EXPECT_FALSE(manager->useGate()->isHeld());
}

TEST(RehearWords, MovesReheardWordsToTheDictationTimeLineAsOffline) {
  const std::vector<TimedWord> reheard = {{"Hello", 0.0, 0.4}, {"again.", 0.5, 1.0}};
  EXPECT_THAT(offlineRollingWords(reheard, 2.5),
              ElementsAre(heard("Hello", 2.5, 2.9), heard("again.", 3.0, 3.5)));
  EXPECT_THAT(offlineRollingWords(reheard, 0.0),
              ElementsAre(heard("Hello", 0.0, 0.4), heard("again.", 0.5, 1.0)));
  EXPECT_THAT(offlineRollingWords({}, 1.0), IsEmpty());
}

}  // namespace
}  // namespace tessary
