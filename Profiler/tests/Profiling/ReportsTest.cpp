#include <gtest/gtest.h>

#include "Core/Text/Text.h"
#include "Profiler/Profiling/BenchmarkAggregator.h"
#include "Profiler/Profiling/ChromeTraceExporter.h"
#include "ProfilerFixtures.h"

namespace tessary::profiler {
namespace {

using testing::golden;
using testing::ScriptedSession;

// A load, a prefill with steps inside, a generation, and a counter.
ScriptedSession recordedRun() {
  ScriptedSession s;
  s.session->metadata = {{"model", "tiny"}, {"b", "2"}, {"a", "1"}};
  s.session->beginPhase("Prefill", ProfilingCategory::prefill);
  s.advanceMs(120);
  s.session->recordStep(1, 2, 40000, ProfilingCategory::generationStep);
  s.advanceMs(60);
  s.session->recordStep(2, 2, 60000, ProfilingCategory::generationStep);
  s.session->endPhase("Prefill", ProfilingCategory::prefill);
  s.session->beginPhase("Load model weights for the run", ProfilingCategory::modelLoad);
  s.advanceMs(2500);
  s.session->endPhase("Load model weights for the run", ProfilingCategory::modelLoad);
  s.session->recordComplete("Train Step 0", ProfilingCategory::custom, 1000);
  s.session->addCounterEvent("Training Loss", s.session->currentTimestampUsPublic(), {{"loss", 1.234567}});
  return s;
}

TEST(SessionReport, RecordedRunMatchesGolden) {
  const auto report = recordedRun().session->generateReport();
  EXPECT_EQ(report, golden("session-report.txt", report));
}

TEST(SessionReport, EmptySessionMatchesGolden) {
  ScriptedSession s;
  const auto report = s.session->generateReport();
  EXPECT_EQ(report, golden("empty-report.txt", report));
}

TEST(SessionReport, LongTitlesAndNamesAreCutByCharacters) {
  auto config = ProfilingConfig::singleRun();
  config.trackMemory = false;
  ScriptedSession s(config);
  s.session->title = std::string(70, 'T') + "é";
  const std::string name = "Phase é with a very long name";
  s.session->beginPhase(name, ProfilingCategory::custom);
  s.advanceMs(10);
  s.session->endPhase(name, ProfilingCategory::custom);
  const auto report = s.session->generateReport();
  EXPECT_NE(report.find("│  " + std::string(64, 'T') + "│\n"), std::string::npos);
  EXPECT_NE(report.find("  " + text::graphemePrefix(name, 22) + " "), std::string::npos);
  // Without samples the CPU column is a hyphen and the GPU column 0%.
  EXPECT_NE(report.find("    0%     -  \n"), std::string::npos);
  // The only row takes the whole total: ten bar characters.
  EXPECT_NE(report.find("100.0% ██████████  "), std::string::npos);
}

TEST(ChromeTrace, RecordedRunMatchesGolden) {
  const auto trace = ChromeTraceExporter::exportSession(*recordedRun().session);
  EXPECT_EQ(trace, golden("session-trace.json", trace));
}

TEST(ChromeTrace, TextThatCannotBeSerialisedGivesTheEmptyDocument) {
  ScriptedSession s;
  s.session->metadata["bad"] = std::string("\xff\xfe");
  const auto trace = ChromeTraceExporter::exportSession(*s.session);
  EXPECT_EQ(trace, R"({ "traceEvents": [] })");
  EXPECT_EQ(trace.size(), 21u);
}

TEST(ChromeTrace, ProcessorFigureIsCappedAndZeroForBackwardPairs) {
  ScriptedSession s;
  // Samples one second apart whose CPU times differ by more than 8 seconds.
  auto config = ProfilingConfig::singleRun();
  auto cpu = std::make_shared<double>(0);
  auto clock = std::make_shared<ManualClock>();
  auto session = Clock::withClock(clock, [&] {
    return std::make_shared<ProfilingSession>(
        config, "tests", ProfilingEnvironment{[cpu] { *cpu += 12; return ProfilingSample{0, 0, 0, 0, *cpu, 0}; },
                                              "x86_64", 16, "S"});
  });
  session->beginPhase("A", ProfilingCategory::custom);
  clock->advance(std::chrono::seconds(1));
  session->endPhase("A", ProfilingCategory::custom);
  const auto document = json::Value::parse(ChromeTraceExporter::exportSession(*session));
  int utilization = 0;
  for (const auto& event : document["traceEvents"])
    if (event["name"] == "Utilization") {
      ++utilization;
      EXPECT_EQ(event["args"]["CPU (%, all threads)"].get<double>(), 800.0);
    }
  EXPECT_EQ(utilization, 1);
}

TEST(ChromeTrace, ComparisonLaysSessionsSideBySide) {
  auto first = recordedRun();
  auto second = recordedRun();
  const auto document = json::Value::parse(ChromeTraceExporter::exportComparison(
      {{"baseline", first.session}, {"candidate", second.session}}));
  int threadNames = 0;
  for (const auto& event : document["traceEvents"]) {
    EXPECT_FALSE(event.contains("args") && event["ph"] != "M" && event["name"] != "Memory") << event.dump();
    if (event["name"] == "process_name")
      EXPECT_EQ(event["args"]["name"], event["pid"] == 1 ? "baseline" : "candidate");
    if (event["name"] == "thread_name") ++threadNames;
    EXPECT_NE(event["name"], "Utilization");
  }
  EXPECT_EQ(threadNames, 12);
  EXPECT_EQ(ChromeTraceExporter::exportComparison({}), "{\n  \"traceEvents\": []\n}");
}

std::shared_ptr<const ProfilingSession> runWithPhase(int ms) {
  ScriptedSession s;
  s.session->beginPhase("Generate", ProfilingCategory::generation);
  s.advanceMs(ms);
  s.session->endPhase("Generate", ProfilingCategory::generation);
  return s.session;
}

TEST(Benchmark, StatisticsOverRuns) {
  const auto result = BenchmarkAggregator::aggregate({runWithPhase(100), runWithPhase(110), runWithPhase(120)}, 2);
  ASSERT_EQ(result.phaseStats.size(), 1u);
  const auto& p = result.phaseStats[0];
  EXPECT_DOUBLE_EQ(p.meanMs, 110);
  EXPECT_DOUBLE_EQ(p.stdMs, 10);
  EXPECT_DOUBLE_EQ(p.minMs, 100);
  EXPECT_DOUBLE_EQ(p.maxMs, 120);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(result.warmupRuns, 2);
  EXPECT_EQ(result.measuredRuns, 3);
  EXPECT_FALSE(result.stepStats.has_value());

  const auto empty = BenchmarkAggregator::aggregate({}, 1);
  EXPECT_EQ(empty.totalStats.name, "TOTAL");
  EXPECT_EQ(empty.measuredRuns, 0);
}

TEST(Benchmark, NestedPhasesCountTwiceAndRepeatedBeginsMeasureFromTheLast) {
  ScriptedSession s;
  s.session->beginPhase("Outer", ProfilingCategory::custom);
  s.session->beginPhase("Inner", ProfilingCategory::custom);
  s.advanceMs(10);
  s.session->beginPhase("Inner", ProfilingCategory::custom);
  s.advanceMs(5);
  s.session->endPhase("Inner", ProfilingCategory::custom);
  s.session->endPhase("Outer", ProfilingCategory::custom);
  const auto result = BenchmarkAggregator::aggregate({s.session}, 0);
  EXPECT_DOUBLE_EQ(result.totalStats.meanMs, 20);
}

TEST(Benchmark, ReportMatchesGolden) {
  auto result = BenchmarkAggregator::aggregate({recordedRun().session, recordedRun().session}, 1);
  const auto report = result.generateReport();
  EXPECT_EQ(report, golden("benchmark-report.txt", report));
}

}  // namespace
}  // namespace tessary::profiler
