#include <gtest/gtest.h>

#include <cmath>

#include "Profiler/Profiling/MLXProfiler.h"
#include "ProfilerFixtures.h"

namespace tessary::profiler {
namespace {

class MLXProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profiler.setActiveSession(nullptr);
    profiler.disable();
    profiler.reset();
    profiler.resetLLMState();
    profiler.resetTTSState();
  }
  void TearDown() override { SetUp(); }
  MLXProfiler& profiler = MLXProfiler::shared();
};

TEST_F(MLXProfilerTest, DisabledCallsRecordNothing) {
  testing::ScriptedSession s;
  profiler.setActiveSession(s.session);
  profiler.start("Prefill");
  profiler.end("Prefill");
  profiler.record("x", 1);
  profiler.recordStep(0.1);
  profiler.startPrefill();
  profiler.endPrefill();
  EXPECT_TRUE(profiler.getTimings().empty());
  EXPECT_TRUE(profiler.getStepTimes().empty());
  EXPECT_TRUE(s.session->getEvents().empty());
  EXPECT_EQ(profiler.measure("m", [] { return 7; }), 7);
  EXPECT_EQ(profiler.getLLMMetrics().prefillTime, 0);
}

TEST_F(MLXProfilerTest, TimersForwardPhasesWithInferredCategories) {
  testing::ScriptedSession s;
  profiler.enable();
  profiler.setActiveSession(s.session);
  profiler.start("Codec Decode");
  profiler.start("Codec Decode");
  profiler.end("Codec Decode");
  profiler.end("Codec Decode");
  profiler.end("Never started");
  EXPECT_EQ(profiler.getTimings().size(), 1u);
  const auto events = s.session->getEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].phase, ProfilingPhase::end);
  EXPECT_EQ(events[2].category, ProfilingCategory::codecDecode);

  EXPECT_THROW(profiler.measure("fails", []() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(profiler.getTimings().size(), 1u);
  profiler.disable();
  EXPECT_EQ(profiler.getTimings().size(), 1u);
  profiler.enable();
  EXPECT_TRUE(profiler.getTimings().empty());
}

TEST_F(MLXProfilerTest, StepsAreNumberedFromOneAfterEachReset) {
  testing::ScriptedSession s;
  profiler.enable();
  profiler.setActiveSession(s.session);
  profiler.setTotalSteps(10);
  profiler.recordStep(0.002);
  profiler.recordStep(0.003);
  profiler.reset();
  profiler.recordStep(0.001);
  const auto events = s.session->getEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "Step 1/10");
  EXPECT_EQ(events[1].name, "Step 2/10");
  EXPECT_EQ(events[1].durationUs, 3000u);
  EXPECT_EQ(events[2].name, "Step 1/0");
  EXPECT_EQ(events[2].category, ProfilingCategory::denoisingStep);
}

TEST_F(MLXProfilerTest, LanguageModelPhases) {
  auto clock = std::make_shared<ManualClock>();
  Clock::withClock(clock, [&] {
    profiler.enable();
    profiler.startPrefill();
    clock->advance(std::chrono::milliseconds(100));
    profiler.endPrefill();
    profiler.endTokenization(512);
    profiler.addDecodingTime(0.25);
    profiler.addDecodingTime(0.25);
  });
  auto metrics = profiler.getLLMMetrics();
  metrics.promptTokens = 512;
  EXPECT_NEAR(metrics.prefillTime, 0.1, 1e-9);
  EXPECT_NEAR(metrics.prefillTokensPerSecond(), 5120, 1e-6);
  EXPECT_EQ(metrics.decodingTime, 0.5);
  EXPECT_NE(metrics.summary().find("Prefill: 100.0 ms (512 tokens, 5120 tok/s)\nGeneration: "), std::string::npos);
  EXPECT_NEAR(metrics.totalTime(), metrics.tokenizationTime + 0.1, 1e-9);

  const LLMMetrics gen{0, 0, 1.2, 0, 0, 3};
  EXPECT_EQ(gen.compactSummary(), "Prefill: 0 tok/s (0 tok) | Gen: 2.5 tok/s (3 tok)");
  EXPECT_EQ(LLMMetrics{}.generationTokensPerSecond(), 0);
}

TEST_F(MLXProfilerTest, SpeechMetrics) {
  const TTSMetrics metrics{0.1, 2.0, 0.5, 0.4, 0.1234, 50, 6.0};
  EXPECT_DOUBLE_EQ(metrics.totalTime(), 3.0);
  EXPECT_DOUBLE_EQ(metrics.realtimeFactor(), 2.0);
  EXPECT_DOUBLE_EQ(metrics.framesPerSecond(), 25.0);
  EXPECT_EQ(metrics.summary(),
            "Tokenization: 100.0 ms\nSemantic Gen: 2000.0 ms (50 frames, 25.0 fr/s)\nFlow Matching: 500.0 ms\n"
            "Codec Decode: 400.0 ms\nTTFT: 123.4 ms\nTotal: 3000.0 ms\nAudio: 6.00s | RT factor: 2.00x");
  EXPECT_EQ(metrics.compactSummary(), "Semantic: 25.0 fr/s (50 fr) | RT: 2.00x | TTFT: 123ms");

  auto clock = std::make_shared<ManualClock>();
  Clock::withClock(clock, [&] {
    profiler.enable();
    profiler.startSemanticGen();
    clock->advance(std::chrono::seconds(2));
    profiler.endSemanticGen(50);
    profiler.setAudioDuration(4);
  });
  const auto measured = profiler.getTTSMetrics();
  EXPECT_DOUBLE_EQ(measured.semanticGenTime, 2.0);
  EXPECT_EQ(measured.numFrames, 50);
  EXPECT_EQ(measured.tokenizationTime, 0);
  EXPECT_DOUBLE_EQ(measured.realtimeFactor(), 2.0);
}

TEST_F(MLXProfilerTest, TrainingRecordsAndSummary) {
  testing::ScriptedSession s;
  profiler.setActiveSession(s.session);
  profiler.startTrainingSession({{"lr", "0.001"}});
  EXPECT_EQ(s.session->title, "TRAINING PROFILING REPORT");
  EXPECT_EQ(s.session->metadata.at("lr"), "0.001");
  profiler.recordTrainingStep({0, 2.0f, 100, 1e-3f, 104857600, 209715200, 0, 1000});
  profiler.recordTrainingStep({1, 1.5f, 200, 1e-3f, 0, 0, 0, 1000});
  profiler.recordTrainingStep({2, 1.5f, 300, 1e-3f, 0, 0, 0, 1000});
  profiler.recordValidation(2, 1.25f, 0.5);
  const auto summary = profiler.getTrainingSummary();
  EXPECT_EQ(summary.totalIterations, 3);
  EXPECT_EQ(summary.finalLoss, 1.5f);
  EXPECT_EQ(summary.bestLoss, 1.5f);
  EXPECT_EQ(summary.bestIteration, 2);
  EXPECT_DOUBLE_EQ(summary.avgTokensPerSecond, 200);
  EXPECT_DOUBLE_EQ(summary.peakMemoryMB, 200);

  const auto counters = s.session->getCounterValues();
  ASSERT_EQ(counters.size(), 7u);
  EXPECT_EQ(counters[1].name, "GPU Memory (MB)");
  EXPECT_EQ(counters[1].values.at("active"), 100.0);
  EXPECT_EQ(counters[6].values.at("val_loss"), 1.25);
  // Train steps are custom spans: no rows and no step statistics in the report.
  const auto report = s.session->generateReport();
  EXPECT_EQ(report.find("Train Step"), std::string::npos);
  EXPECT_EQ(report.find("STEP STATISTICS"), std::string::npos);

  profiler.setActiveSession(nullptr);
  profiler.startTrainingSession({});
  profiler.recordTrainingStep({9, 1.0f, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(profiler.getTrainingSummary().totalIterations, 10);
  EXPECT_EQ(profiler.getTrainingSummary().bestIteration, 10);
}

}  // namespace
}  // namespace tessary::profiler
