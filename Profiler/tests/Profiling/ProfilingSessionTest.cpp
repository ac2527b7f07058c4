#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Profiler/Profiling/ChromeTraceExporter.h"
#include "Profiler/Profiling/SystemMetrics.h"
#include "ProfilerFixtures.h"

namespace tessary::profiler {
namespace {

using testing::ScriptedSession;

TEST(ProfilingSession, PhasesSampleOnlyWhenTrackingMemoryButStepsAlways) {
  auto config = ProfilingConfig::singleRun();
  config.trackMemory = false;
  ScriptedSession s(config);
  s.session->beginPhase("Load", ProfilingCategory::modelLoad);
  s.advanceMs(3);
  s.session->endPhase("Load", ProfilingCategory::modelLoad);
  s.session->recordStep(2, 5, 1000, ProfilingCategory::generationStep);

  const auto events = s.session->getEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FALSE(events[0].mlxActiveBytes.has_value());
  EXPECT_EQ(events[1].timestampUs, 3000u);
  EXPECT_EQ(events[2].name, "Step 2/5");
  EXPECT_EQ(events[2].timestampUs, 2000u);
  EXPECT_EQ(events[2].mlxActiveBytes, 1048576);
  const auto timeline = s.session->getMemoryTimeline();
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline[0].context, "step:2/5");
}

TEST(ProfilingSession, SpansThatStartBeforeTheSessionStartAtZero) {
  ScriptedSession s;
  s.advanceMs(3);
  s.session->recordStep(1, 1, 5000, ProfilingCategory::denoisingStep);
  s.session->recordComplete("Span", ProfilingCategory::custom, 9000);
  for (const auto& event : s.session->getEvents()) EXPECT_EQ(event.timestampUs, 0u) << event.name;
}

TEST(ProfilingSession, CountersKeepTheirValuesBesideTheEventList) {
  ScriptedSession s;
  s.session->addCounterEvent("Loss", 42, {{"loss", 1.5}});
  const auto events = s.session->getEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].phase, ProfilingPhase::counter);
  EXPECT_EQ(events[0].category, ProfilingCategory::custom);
  EXPECT_EQ(events[0].threadId, 9);
  EXPECT_EQ(events[0].timestampUs, 42u);
  ASSERT_EQ(s.session->getCounterValues().size(), 1u);
  EXPECT_EQ(s.session->getCounterValues()[0].values.at("loss"), 1.5);
}

TEST(ProfilingSession, EndsWithoutBeginsAndRepeatedBeginsAreKept) {
  ScriptedSession s;
  s.session->beginPhase("A", ProfilingCategory::custom);
  s.session->beginPhase("A", ProfilingCategory::custom);
  s.session->endPhase("A", ProfilingCategory::custom);
  s.session->endPhase("Never", ProfilingCategory::custom);
  EXPECT_EQ(s.session->getEvents().size(), 4u);
  EXPECT_EQ(s.session->getMemoryTimeline().back().context, "end:Never");
}

TEST(ProfilingSession, ThreadsRecordWhileReportsAndTracesAreMade) {
  ProfilingSession session(ProfilingConfig::detailed());
  std::atomic<bool> stop{false};
  std::vector<std::thread> recorders;
  for (int t = 0; t < 4; ++t)
    recorders.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        const std::string name = "Phase " + std::to_string(t);
        session.beginPhase(name, ProfilingCategory::prefill);
        session.recordStep(i, 0, 10, ProfilingCategory::generationStep);
        session.endPhase(name, ProfilingCategory::prefill);
        session.addCounterEvent("c", session.currentTimestampUsPublic(), {{"v", 1}});
      }
    });
  for (int i = 0; i < 20; ++i) {
    const auto snapshot = session.getEvents();
    EXPECT_FALSE(ChromeTraceExporter::exportSession(session).empty());
    EXPECT_FALSE(session.generateReport().empty());
    EXPECT_GE(session.getEvents().size(), snapshot.size());
  }
  stop = true;
  for (auto& thread : recorders) thread.join();
  EXPECT_EQ(json::Value::parse(ChromeTraceExporter::exportSession(session))["traceEvents"].size() > 0, true);
}

TEST(SystemMetrics, ReadingsNeverFail) {
  const auto dir = std::filesystem::temp_directory_path() / ("drm-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "card0-DP-1");
  std::filesystem::create_directories(dir / "card1" / "device");
  EXPECT_EQ(SystemMetrics::gpuUtilization(dir), 0);
  std::ofstream(dir / "card1" / "device" / "gpu_busy_percent") << "37\n";
  EXPECT_EQ(SystemMetrics::gpuUtilization(dir), 37);
  EXPECT_EQ(SystemMetrics::gpuUtilization(dir / "missing"), 0);
  std::filesystem::remove_all(dir);

  const double before = SystemMetrics::processCPUTime();
  EXPECT_GE(SystemMetrics::processCPUTime(), before);
  EXPECT_GT(SystemMetrics::processFootprint(), 0);
  EXPECT_FALSE(SystemMetrics::deviceArchitecture().empty());
  EXPECT_EQ((SystemMetrics::MLXMemorySnapshot{3145728, 0, 0}.activeMB()), 3.0);
  EXPECT_EQ((SystemMetrics::MLXMemorySnapshot{1572864, 0, 0}.activeMB()), 1.5);
}

}  // namespace
}  // namespace tessary::profiler
