#include "Transcription/Rolling/RollingDictation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "RollingTestSupport.h"

namespace tessary {
namespace {

using namespace rolling_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

using RehearGate = Gate<RehearRequest, std::vector<RollingWord>>;
using CleanGate = Gate<std::string, std::string>;

class RollingDictationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Let background work that still waits on the test finish at once.
    rehear->answerAll([](const RehearRequest&) { return std::vector<RollingWord>{}; });
    clean->answerAll([](const std::string& text) { return text; });
    warm->answerAll([](const int&) { return 0; });
  }

  std::unique_ptr<RollingDictation> make(int openSentences = 1, double warmAfter = 1.0) {
    return Clock::withClock(clock, [&] {
      RollingDictation::Configuration config;
      config.live = liveRecognizer;
      config.pauses = pauseDetector;
      config.openSentences = openSentences;
      config.warmAfter = warmAfter;
      config.maxStepGap = 8.0;
      config.rehear = [gate = rehear](std::vector<float> samples, double start) {
        return gate->call({samples.size(), start});
      };
      config.clean = [gate = clean](const std::string& text) { return gate->call(text); };
      config.warm = [gate = warm] { gate->call(0); };
      config.log = [recorder = recorder](const std::string& line) { recorder->log(line); };
      config.onEvent = [recorder = recorder](const RollingEvent& event) { recorder->event(event); };
      return std::make_unique<RollingDictation>(std::move(config));
    });
  }

  // Feeds `seconds` of audio (the scripted collaborators decide what is heard).
  void feed(double seconds) { engine->feed(silence(seconds)); }

  std::future<RollingResult> releaseInBackground() {
    return std::async(std::launch::async, [this] { return engine->release(); });
  }
  static RollingResult await(std::future<RollingResult>& future) {
    if (future.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "release never finished";
      return {};
    }
    return future.get();
  }

  // The events after the live ones, in order.
  std::vector<RollingEvent> decisions() const {
    std::vector<RollingEvent> out;
    for (const auto& e : recorder->events()) {
      if (!e.is<RollingEvent::Live>()) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> stepLines() const {
    std::vector<std::string> out;
    for (const auto& line : recorder->lines()) {
      if (line.starts_with("step at")) out.push_back(line);
    }
    return out;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ScriptedLive> liveRecognizer = std::make_shared<ScriptedLive>();
  std::shared_ptr<ScriptedPauses> pauseDetector = std::make_shared<ScriptedPauses>();
  std::shared_ptr<RehearGate> rehear = std::make_shared<RehearGate>();
  std::shared_ptr<CleanGate> clean = std::make_shared<CleanGate>();
  std::shared_ptr<Gate<int, int>> warm = std::make_shared<Gate<int, int>>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::unique_ptr<RollingDictation> engine = make();
};

TEST_F(RollingDictationTest, LocksSentencesInOrderCleansThemOneAtATimeAndEndsWithTheTail) {
  const auto hello = live("Hello", 0.0, 0.4), there = live("there.", 0.5, 1.0), how = live("How", 1.2, 1.5),
             are = live("are", 1.6, 1.9), you = live("you?", 2.0, 2.4), im = live("I'm", 2.6, 2.8);
  auto offline = [](RollingWord w) {
    w.offline = true;
    return w;
  };

  liveRecognizer->say({hello, there});
  feed(1.0);
  EXPECT_TRUE(stepLines().empty()) << "the last word is never a sentence end";

  liveRecognizer->say({hello, there, how});
  feed(1.0);
  EXPECT_THAT(stepLines(), ElementsAre("step at 2.0 s (sentence end)"));
  EXPECT_EQ(rehear->waitForRequest(0).sampleCount, 32000u);  // everything so far, from the first sample
  EXPECT_EQ(rehear->waitForRequest(0).start, 0.0);
  rehear->reply(0, {offline(hello), offline(there), offline(how)});
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Locked>(1));
  EXPECT_EQ(clean->waitForRequest(0), "Hello there.");

  liveRecognizer->say({hello, there, how, are, you, im});
  feed(1.0);
  EXPECT_EQ(rehear->waitForRequest(1).sampleCount, 48000u);
  rehear->reply(1, {offline(hello), offline(there), offline(how), offline(are), offline(you), offline(im)});
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Locked>(2));
  EXPECT_EQ(clean->callCount(), 1u) << "the second cleanup waits for the first";

  clean->reply(0, "Hello there!");
  EXPECT_EQ(clean->waitForRequest(1), "How are you?");

  // Release: the sentence still being spoken was never locked and comes back as the tail.
  liveRecognizer->say({hello, there, how, are, you, im, live("fine.", 2.8, 3.0)});
  auto releasing = releaseInBackground();
  EXPECT_EQ(rehear->waitForRequest(2).sampleCount, 48000u);  // up to the end of the audio
  clock->advance(std::chrono::seconds(2));
  rehear->reply(2, {offline(how), offline(are), offline(you), offline(im), heard("fine.", 2.8, 3.0)});
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Tail>());
  clean->reply(1, "How are you?");
  EXPECT_EQ(clean->waitForRequest(2), "I'm fine.");
  clean->reply(2, "I am fine.");
  const RollingResult result = await(releasing);

  EXPECT_THAT(decisions(),
              ElementsAre(RollingEvent::locked(0, "Hello there.", 0.0, 1.0),
                          RollingEvent::locked(1, "How are you?", 1.2, 2.4),
                          RollingEvent::cleaned(0, "Hello there!"), RollingEvent::tail("I'm fine.", 2.6),
                          RollingEvent::cleaned(1, "How are you?"), RollingEvent::tailCleaned("I am fine.")));
  EXPECT_THAT(result.rawParts, ElementsAre("Hello there.", "How are you?", "I'm fine."));
  EXPECT_THAT(result.cleanedParts, ElementsAre("Hello there!", "How are you?", "I am fine."));
  EXPECT_EQ(result.releaseWait, 2.0);
  EXPECT_EQ(liveRecognizer->finishCalls(), 1);

  const auto lines = recorder->lines();
  EXPECT_THAT(lines, Contains("re-heard to 1.0 s in 0.00 s: 3 words"));
  EXPECT_THAT(lines, Contains("locked #0: 2 words (0.0\u20131.0 s)"));
  EXPECT_THAT(lines, Contains("locked #1: 3 words (1.2\u20132.4 s)"));
  EXPECT_THAT(lines, Contains("release: final re-hear 2.00 s, 2 segments locked, tail 2 words"));
}

TEST_F(RollingDictationTest, OnlyTheLatestWaitingStepRunsAfterASlowRehear) {
  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two", 0.6, 0.9)});
  feed(1.0);
  rehear->waitForRequest(0);

  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two.", 0.6, 0.9), live("Three", 1.2, 1.5)});
  feed(1.0);  // a sentence-end step waits behind the running re-hear
  pauseDetector->reportNext({2.5});
  feed(1.0);  // and is replaced by this pause step
  EXPECT_THAT(stepLines(), ElementsAre("step at 1.0 s (sentence end)", "step at 2.0 s (sentence end)",
                                       "step at 3.0 s (pause)"));
  EXPECT_EQ(rehear->callCount(), 1u);

  rehear->reply(0, {});
  EXPECT_EQ(rehear->waitForRequest(1).sampleCount, 48000u);
  rehear->reply(1, {});
  ASSERT_TRUE(recorder->waitForLine("re-heard to 2.5 s in 0.00 s: 0 words"));
  EXPECT_THAT(recorder->lines(), Not(Contains("re-heard to 0.9 s in 0.00 s: 0 words")));
}

TEST_F(RollingDictationTest, StepsAtTheLatestOfThePausesAndTheSentenceEnd) {
  struct Case {
    std::vector<double> pauses;
    std::vector<RollingWord> live;
    std::string stepLine;
    std::string rehearLine;
  };
  const std::vector<Case> cases = {
      {{1.2, 1.6}, {live("so", 0.2, 0.5)}, "step at 2.0 s (pause)", "re-heard to 1.6 s in 0.00 s: 0 words"},
      {{1.2},
       {live("Yes.", 0.2, 1.5), live("And", 1.7, 1.9)},
       "step at 2.0 s (sentence end)",
       "re-heard to 1.5 s in 0.00 s: 0 words"},
      {{1.8},
       {live("Yes.", 0.2, 1.5), live("And", 1.7, 1.9)},
       "step at 2.0 s (pause)",
       "re-heard to 1.8 s in 0.00 s: 0 words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stepLine);
    recorder = std::make_shared<Recorder>();
    engine = make();
    rehear->answerAll([](const RehearRequest&) { return std::vector<RollingWord>{}; });
    liveRecognizer->say(c.live);
    pauseDetector->reportNext(c.pauses);
    feed(2.0);
    EXPECT_THAT(stepLines(), ElementsAre(c.stepLine));
    EXPECT_TRUE(recorder->waitForLine(c.rehearLine));
  }
}

TEST_F(RollingDictationTest, TakesATimerStepAfterEightSecondsOfUnbrokenSpeech) {
  std::vector<RollingWord> said;
  for (int second = 0; second < 16; ++second) {
    said.push_back(live("and", second, second + 0.9));
    liveRecognizer->say(said);
    feed(1.0);
    if (second == 6) {
      EXPECT_TRUE(stepLines().empty());
    }
  }
  EXPECT_THAT(stepLines(), ElementsAre("step at 8.0 s (timer: no pause or sentence end for 8 s)",
                                       "step at 16.0 s (timer: no pause or sentence end for 8 s)"));
  EXPECT_EQ(rehear->waitForRequest(0).sampleCount, 8u * 16000);
}

TEST_F(RollingDictationTest, TakesAQuietStepOncePerLastWord) {
  rehear->answerAll([](const RehearRequest&) { return std::vector<RollingWord>{}; });
  liveRecognizer->say({live("Hi", 0.2, 0.5), live("there", 0.5, 0.9)});
  pauseDetector->reportNext({0.9});
  feed(1.0);  // a pause step; quiet only a second after the last word
  feed(1.0);
  feed(1.0);  // still the same last word: no second quiet step
  EXPECT_THAT(stepLines(),
              ElementsAre("step at 1.0 s (pause)", "step at 2.0 s (quiet 1.0 s after the last word)"));
  EXPECT_TRUE(recorder->waitForLine("re-heard to 0.9 s in 0.00 s: 0 words"));

  // A new last word allows a new quiet step.
  liveRecognizer->say({live("Hi", 0.2, 0.5), live("there", 0.5, 0.9), live("again", 3.0, 3.3)});
  pauseDetector->reportNext({3.3});
  feed(1.0);
  feed(1.0);
  feed(1.0);
  EXPECT_THAT(stepLines(),
              ElementsAre("step at 1.0 s (pause)", "step at 2.0 s (quiet 1.0 s after the last word)",
                          "step at 4.0 s (pause)", "step at 5.0 s (quiet 1.0 s after the last word)"));
}

class QuietRehearAtRelease : public RollingDictationTest {
 protected:
  // Says "Hi there." and stays quiet long enough for a quiet step, whose re-hear completes.
  void speakThenFallQuiet() {
    liveRecognizer->say({live("Hi", 0.2, 0.5), live("there.", 0.5, 0.9)});
    pauseDetector->reportNext({0.9});
    feed(1.0);
    EXPECT_EQ(rehear->waitForRequest(0).sampleCount, 16000u);
    rehear->reply(0, {});
    feed(1.0);
    // Up to 1.9 s, a second after the last word.
    EXPECT_NEAR(static_cast<double>(rehear->waitForRequest(1).sampleCount), 30400.0, 1.0);
    rehear->reply(1, {heard("Hi", 0.2, 0.5), heard("there.", 0.5, 0.9)});
    ASSERT_TRUE(recorder->waitForLine("re-heard to 0.9 s in 0.00 s: 2 words"));
    feed(1.0);
  }
};

TEST_F(QuietRehearAtRelease, IsReusedWhenNothingWasSaidSince) {
  speakThenFallQuiet();
  clean->answerAll([](const std::string& text) { return "[" + text + "]"; });
  const RollingResult result = engine->release();
  EXPECT_EQ(rehear->callCount(), 2u) << "no final re-hear";
  EXPECT_THAT(decisions(),
              ElementsAre(RollingEvent::tail("Hi there.", 0.2), RollingEvent::tailCleaned("[Hi there.]")));
  EXPECT_THAT(result.rawParts, ElementsAre("Hi there."));
  EXPECT_THAT(recorder->lines(), Contains("release: final re-hear 0.00 s, 0 segments locked, tail 2 words "
                                          "(reused the quiet-time re-hear: nothing said since)"));
}

TEST_F(QuietRehearAtRelease, IsNotReusedOnceAnotherWordStarted) {
  speakThenFallQuiet();
  liveRecognizer->finishWith({live("Hi", 0.2, 0.5), live("there.", 0.5, 0.9), live("Bye.", 2.5, 2.8)});
  clean->answerAll([](const std::string& text) { return text; });
  auto releasing = releaseInBackground();
  EXPECT_EQ(rehear->waitForRequest(2).sampleCount, 48000u);  // speech has not ended: all the audio
  rehear->reply(2, {heard("Hi", 0.2, 0.5), heard("there.", 0.5, 0.9), heard("Bye.", 2.5, 2.8)});
  EXPECT_THAT(await(releasing).rawParts, ElementsAre("Hi there. Bye."));
}

TEST_F(RollingDictationTest, WithNothingHeardReleaseRehearsTheWholeAudioAsTheOnlyPart) {
  rehear->answerAll([](const RehearRequest&) { return std::vector<RollingWord>{}; });
  for (int i = 0; i < 12; ++i) feed(1.0);
  EXPECT_TRUE(stepLines().empty()) << "a timer step needs live words";
  const RollingResult result = engine->release();
  EXPECT_EQ(rehear->callCount(), 1u);
  EXPECT_EQ(rehear->requests()[0].sampleCount, 12u * 16000);
  EXPECT_THAT(decisions(), ElementsAre(RollingEvent::tail("", 12.0), RollingEvent::tailCleaned("")));
  EXPECT_THAT(result.rawParts, ElementsAre(""));
  EXPECT_THAT(result.cleanedParts, ElementsAre(""));
  EXPECT_EQ(clean->callCount(), 0u) << "an empty tail is not cleaned";
}

TEST_F(RollingDictationTest, AFailedStepRehearLocksNothingAndTheNextStepStillRuns) {
  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two", 0.6, 0.9)});
  feed(1.0);
  rehear->waitForRequest(0);
  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two.", 0.6, 0.9), live("Three", 1.2, 1.5)});
  feed(1.0);
  rehear->fail(0);
  ASSERT_TRUE(recorder->waitForLine("re-heard to 0.5 s in 0.00 s: FAILED"));
  rehear->waitForRequest(1);
  EXPECT_EQ(recorder->count<RollingEvent::Locked>(), 0u);
  rehear->reply(1, {heard("One.", 0.0, 0.5), heard("Two.", 0.6, 0.9), heard("Three", 1.2, 1.5)});
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Locked>());
  EXPECT_EQ(recorder->all<RollingEvent::Locked>()[0], (RollingEvent::Locked{0, "One. Two.", 0.0, 0.9}));
}

TEST_F(RollingDictationTest, FailedCleanupsKeepTheRawText) {
  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two", 0.6, 0.9)});
  feed(1.0);
  rehear->reply(0, {heard("One.", 0.0, 0.5), heard("Two", 0.6, 0.9)});
  clean->fail(0);
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Cleaned>());
  EXPECT_EQ(recorder->all<RollingEvent::Cleaned>()[0], (RollingEvent::Cleaned{0, "One."}));

  auto releasing = releaseInBackground();
  rehear->reply(1, {heard("One.", 0.0, 0.5), heard("Two", 0.6, 0.9)});
  clean->fail(1);
  const RollingResult result = await(releasing);
  EXPECT_THAT(result.cleanedParts, ElementsAre("One.", "Two"));
  EXPECT_EQ(decisions().back(), RollingEvent::tailCleaned("Two"));
}

TEST_F(RollingDictationTest, ReleaseWaitsForTheRunningRehearWhichMayStillLock) {
  liveRecognizer->say({live("One.", 0.0, 0.3), live("Two", 0.4, 0.6)});
  feed(1.0);
  rehear->waitForRequest(0);
  liveRecognizer->finishWith({live("One.", 0.0, 0.3), live("Two", 0.4, 0.6), live("Three.", 0.7, 0.9)});
  clean->answerAll([](const std::string& text) { return text; });

  auto releasing = releaseInBackground();
  rehear->reply(0, {heard("One.", 0.0, 0.3), heard("Two", 0.4, 0.6)});
  EXPECT_EQ(rehear->waitForRequest(1).sampleCount, 16000u);
  rehear->reply(1, {heard("One.", 0.0, 0.3), heard("Two.", 0.4, 0.6), heard("Three.", 0.7, 0.9)});
  const RollingResult result = await(releasing);

  EXPECT_EQ(rehear->callCount(), 2u);
  EXPECT_THAT(result.rawParts, ElementsAre("One.", "Two. Three."));
  const auto events = decisions();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), RollingEvent::locked(0, "One.", 0.0, 0.3)) << "locked before the tail";
  EXPECT_THAT(events, Contains(RollingEvent::tail("Two. Three.", 0.4)));
  EXPECT_EQ(events.back(), RollingEvent::tailCleaned("Two. Three."));
}

// Without a final re-hear, what was said after the last locked sentence still
// reaches the tail: from the recogniser's final words, or from its last words
// when finishing fails too.
TEST_F(RollingDictationTest, AFailedFinalRehearFallsBackToTheLiveWords) {
  for (const bool finishFails : {false, true}) {
    SCOPED_TRACE(finishFails ? "finish fails" : "finish succeeds");
    recorder = std::make_shared<Recorder>();
    rehear = std::make_shared<RehearGate>();
    liveRecognizer = std::make_shared<ScriptedLive>();
    engine = make();
    clean->answerAll([](const std::string& text) { return text; });

    liveRecognizer->say({live("Done.", 0.0, 0.5), live("More", 0.6, 0.9)});
    feed(1.0);
    rehear->reply(0, {heard("Done.", 0.0, 0.5), heard("More", 0.6, 0.9)});
    ASSERT_TRUE(recorder->waitFor<RollingEvent::Locked>());
    liveRecognizer->say({live("Done.", 0.0, 0.5), live("More", 0.6, 0.9), live("words", 1.0, 1.3)});
    feed(1.0);
    if (finishFails) {
      liveRecognizer->failFinish();
    } else {
      liveRecognizer->finishWith({live("Done.", 0.0, 0.5), live("More", 0.6, 0.9), live("words", 1.0, 1.3),
                                  live("here.", 1.4, 1.8)});
    }

    auto releasing = releaseInBackground();
    rehear->fail(1);
    const RollingResult result = await(releasing);
    const std::string tail = finishFails ? "More words" : "More words here.";
    EXPECT_THAT(result.rawParts, ElementsAre("Done.", tail));
    EXPECT_THAT(result.cleanedParts, ElementsAre("Done.", tail));
    const auto events = decisions();
    EXPECT_THAT(events, Contains(RollingEvent::tail(tail, 0.6)));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), RollingEvent::tailCleaned(tail));
  }
}

TEST_F(RollingDictationTest, WarmsTheCleanupModelAfterASecondIdleButNotDuringCleanups) {
  feed(0.5);
  EXPECT_EQ(warm->callCount(), 0u);
  clock->advance(std::chrono::seconds(1));
  feed(0.5);
  EXPECT_EQ(warm->waitForRequest(0), 0);
  clock->advance(std::chrono::seconds(5));
  feed(0.5);  // the first warm-up is still running
  EXPECT_EQ(warm->callCount(), 1u);
  warm->reply(0, 0);

  // A locked part keeps the model busy: no warm-up until a second after its cleanup ends.
  engine = make();
  liveRecognizer->say({live("One.", 0.0, 0.5), live("Two", 0.6, 0.9)});
  feed(1.0);
  rehear->reply(0, {heard("One.", 0.0, 0.5), heard("Two", 0.6, 0.9)});
  clean->waitForRequest(0);
  clock->advance(std::chrono::seconds(5));
  feed(0.5);
  EXPECT_EQ(warm->callCount(), 1u);
  clean->reply(0, "One.");
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Cleaned>());
  feed(0.5);
  EXPECT_EQ(warm->callCount(), 1u);
  clock->advance(std::chrono::seconds(1));
  feed(0.5);
  EXPECT_EQ(warm->waitForRequest(1), 0);
}

class RollingDictationRun : public RollingDictationTest {
 protected:
  std::shared_ptr<Channel<PCMChunk>> chunks = Channel<PCMChunk>::make();
  static PCMChunk chunk(double seconds) {
    return PCMChunk{silence(seconds), AudioFormat::pcm16kMono(), 0, ChunkSource::mixed};
  }
};

TEST_F(RollingDictationRun, ConsumesTheChunksThenReleases) {
  rehear->answerAll([](const RehearRequest&) {
    return std::vector<RollingWord>{heard("All", 0.0, 0.3), heard("done.", 0.4, 0.8)};
  });
  clean->answerAll([](const std::string& text) { return text; });
  liveRecognizer->say({live("All", 0.0, 0.3)});
  chunks->send(chunk(0.5));
  chunks->send(chunk(0.5));
  chunks->finish();
  const RollingResult result = engine->run(chunks);
  EXPECT_EQ(recorder->count<RollingEvent::Live>(), 2u);
  EXPECT_THAT(result.rawParts, ElementsAre("All done."));
  EXPECT_EQ(rehear->requests().back().sampleCount, 16000u);
}

TEST_F(RollingDictationRun, AFailingCollaboratorEndsTheRunWithoutRelease) {
  for (const bool liveFails : {true, false}) {
    SCOPED_TRACE(liveFails ? "live recogniser" : "pause detector");
    recorder = std::make_shared<Recorder>();
    liveRecognizer = std::make_shared<ScriptedLive>();
    pauseDetector = std::make_shared<ScriptedPauses>();
    engine = make();
    chunks = Channel<PCMChunk>::make();
    if (liveFails) {
      liveRecognizer->failAppend();
    } else {
      pauseDetector->fail();
    }
    chunks->send(chunk(0.5));
    chunks->finish();
    EXPECT_THROW(engine->run(chunks), std::runtime_error);
    EXPECT_EQ(liveRecognizer->finishCalls(), 0);
    EXPECT_EQ(recorder->count<RollingEvent::Tail>(), 0u);
  }
}

TEST_F(RollingDictationRun, CancellationEndsTheRunWithoutRelease) {
  auto running = spawn([this] { return engine->run(chunks); });
  chunks->send(chunk(0.5));
  ASSERT_TRUE(recorder->waitFor<RollingEvent::Live>());
  running.cancel();
  try {
    running.get();
    ADD_FAILURE() << "the run should fail";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_EQ(liveRecognizer->finishCalls(), 0);
  EXPECT_EQ(recorder->count<RollingEvent::Tail>(), 0u);
}

TEST(RollingDictationSetUp, RefusesAConfigurationWithoutLiveRecognizerOrPauseDetector) {
  RollingDictation::Configuration withoutPauses;
  withoutPauses.live = std::make_shared<ScriptedLive>();
  EXPECT_THROW(RollingDictation{withoutPauses}, TessaryError);
  RollingDictation::Configuration withoutLive;
  withoutLive.pauses = std::make_shared<ScriptedPauses>();
  EXPECT_THROW(RollingDictation{withoutLive}, TessaryError);
}

TEST_F(RollingDictationTest, TakesNoAudioAfterRelease) {
  rehear->answerAll([](const RehearRequest&) { return std::vector<RollingWord>{}; });
  engine->release();
  EXPECT_THROW(feed(0.5), TessaryError);
  EXPECT_THROW(engine->release(), TessaryError);
}

}  // namespace
}  // namespace tessary
