// Per-phase statistics over the measured runs of a benchmark, each run
// recorded in its own session, and their boxed console report.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Profiler/Profiling/ProfilingTypes.h"

namespace tessary::profiler {

class ProfilingSession;

struct BenchmarkResult {
  struct PhaseStats {
    std::string name;
    ProfilingCategory category = ProfilingCategory::custom;
    double meanMs = 0, stdMs = 0, minMs = 0, maxMs = 0;
    std::int64_t count = 0;
  };

  std::vector<PhaseStats> phaseStats;
  std::optional<PhaseStats> stepStats;
  PhaseStats totalStats{"TOTAL"};
  double peakMLXActiveMB = 0;
  double peakProcessMB = 0;
  std::int64_t warmupRuns = 0;
  std::int64_t measuredRuns = 0;
  std::map<std::string, std::string> metadata;

  std::string generateReport() const;
};

struct BenchmarkAggregator {
  BenchmarkAggregator() = delete;
  static BenchmarkResult aggregate(const std::vector<std::shared_ptr<const ProfilingSession>>& sessions,
                                   std::int64_t warmupCount);
};

}  // namespace tessary::profiler
