// The recorder of one measured run: named phases, steps, spans and counters
// stamped in microseconds since the session's start, with optional memory,
// CPU and GPU samples. Any thread may record; the lock is held only for the
// appends and copies, never while sampling.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Profiler/Profiling/ProfilingTypes.h"

namespace tessary {
class Clock;
}

namespace tessary::profiler {

struct ProfilingSample {
  std::int64_t mlxActiveBytes = 0;
  std::int64_t mlxCacheBytes = 0;
  std::int64_t mlxPeakBytes = 0;
  std::int64_t processFootprintBytes = 0;
  double cpuTimeSeconds = 0;
  std::int64_t gpuUtilization = 0;
};

// What a session reads of the machine; tests give fixed values.
struct ProfilingEnvironment {
  std::function<ProfilingSample()> sampler;       // default: SystemMetrics
  std::optional<std::string> deviceArchitecture;  // default: uname machine
  std::optional<std::int64_t> systemRAMGB;        // default: physical memory >> 30
  std::optional<std::string> sessionId;           // default: a new UUID
};

class ProfilingSession {
 public:
  // Timestamps come from the monotonic line of the current task's clock.
  explicit ProfilingSession(ProfilingConfig config, std::string subsystem = "tessary.profiler",
                            ProfilingEnvironment environment = {});

  ProfilingSession(const ProfilingSession&) = delete;
  ProfilingSession& operator=(const ProfilingSession&) = delete;

  void beginPhase(const std::string& name, ProfilingCategory category);
  void endPhase(const std::string& name, ProfilingCategory category);
  void recordStep(std::int64_t index, std::int64_t total, std::uint64_t durationUs, ProfilingCategory category);
  void recordComplete(const std::string& name, ProfilingCategory category, std::uint64_t durationUs);
  void addCounterEvent(const std::string& name, std::uint64_t timestampUs, std::map<std::string, double> values);

  std::uint64_t currentTimestampUsPublic() const;
  double elapsedSeconds() const;

  std::vector<ProfilingEvent> getEvents() const;
  std::vector<MemoryTimelineEntry> getMemoryTimeline() const;
  std::vector<CounterValue> getCounterValues() const;

  // The boxed text report of the session.
  std::string generateReport() const;

  static ProfilingCategory inferCategory(std::string_view name) { return profiler::inferCategory(name); }

  const std::string sessionId;
  const std::chrono::system_clock::time_point startTime;
  const ProfilingConfig config;
  const std::string deviceArchitecture;
  const std::int64_t systemRAMGB;
  // Not guarded: set by the owner before the session is shared.
  std::map<std::string, std::string> metadata;
  std::string title = "MLX PROFILING REPORT";

 private:
  std::chrono::nanoseconds elapsed() const;
  void recordPhase(const std::string& name, ProfilingCategory category, ProfilingPhase phase,
                   const char* contextPrefix);
  ProfilingEvent event(const std::string& name, ProfilingCategory category, ProfilingPhase phase,
                       std::uint64_t timestampUs, const std::optional<ProfilingSample>& sample) const;
  static MemoryTimelineEntry timelineEntry(std::uint64_t timestampUs, std::string context,
                                           const ProfilingSample& sample);

  std::shared_ptr<Clock> clock_;
  std::chrono::nanoseconds sessionStart_;
  std::function<ProfilingSample()> sampler_;

  mutable std::mutex lock_;
  std::vector<ProfilingEvent> events_;
  std::vector<MemoryTimelineEntry> memoryTimeline_;
  std::vector<CounterValue> counterValues_;
};

// One reading of every measurement, from SystemMetrics.
ProfilingSample systemSample();

}  // namespace tessary::profiler
