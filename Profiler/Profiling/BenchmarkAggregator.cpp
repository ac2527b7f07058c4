#include "Profiler/Profiling/BenchmarkAggregator.h"

#include <algorithm>

#include "Profiler/Profiling/ProfilingSession.h"
#include "Profiler/Profiling/ReportText.h"

namespace tessary::profiler {
namespace {

BenchmarkResult::PhaseStats stats(std::string name, ProfilingCategory category, const std::vector<double>& values) {
  const auto s = report::statistics(values);
  return BenchmarkResult::PhaseStats{std::move(name), category, s.mean, s.std, s.min, s.max, s.count};
}

}  // namespace

BenchmarkResult BenchmarkAggregator::aggregate(const std::vector<std::shared_ptr<const ProfilingSession>>& sessions,
                                               std::int64_t warmupCount) {
  BenchmarkResult result;
  result.warmupRuns = warmupCount;
  result.measuredRuns = static_cast<std::int64_t>(sessions.size());
  if (sessions.empty()) return result;

  // Phase names in first-seen order, for a stable sort by category.
  std::vector<std::string> order;
  std::map<std::string, std::pair<ProfilingCategory, std::vector<double>>> phases;
  std::vector<double> stepMs, runTotals;
  for (const auto& session : sessions) {
    std::map<std::string, std::pair<std::uint64_t, ProfilingCategory>> open;
    double runTotal = 0;
    for (const auto& event : session->getEvents()) {
      switch (event.phase) {
        case ProfilingPhase::begin:
          open[event.name] = {event.timestampUs, event.category};
          break;
        case ProfilingPhase::end: {
          const auto begun = open.find(event.name);
          if (begun == open.end()) break;
          // A span whose end precedes its begin (clock stepped back) counts as 0.
          const double ms = event.timestampUs >= begun->second.first
                                ? (event.timestampUs - begun->second.first) / 1000.0
                                : 0.0;
          auto [entry, inserted] = phases.try_emplace(event.name, begun->second.second, std::vector<double>{});
          if (inserted) order.push_back(event.name);
          entry->second.second.push_back(ms);
          runTotal += ms;
          open.erase(begun);
          break;
        }
        case ProfilingPhase::complete:
          if ((event.category == ProfilingCategory::denoisingStep ||
               event.category == ProfilingCategory::generationStep) &&
              event.durationUs)
            stepMs.push_back(*event.durationUs / 1000.0);
          break;
        default:
          break;
      }
    }
    runTotals.push_back(runTotal);
    for (const auto& entry : session->getMemoryTimeline()) {
      result.peakMLXActiveMB = std::max(result.peakMLXActiveMB, entry.mlxActiveMB);
      result.peakProcessMB = std::max(result.peakProcessMB, entry.processFootprintMB);
    }
  }
  for (const auto& name : order) {
    const auto& [category, values] = phases.at(name);
    result.phaseStats.push_back(stats(name, category, values));
  }
  std::stable_sort(result.phaseStats.begin(), result.phaseStats.end(), [](const auto& a, const auto& b) {
    return sortOrder(a.category) < sortOrder(b.category);
  });
  if (!stepMs.empty()) result.stepStats = stats("Step", ProfilingCategory::denoisingStep, stepMs);
  result.totalStats = stats("TOTAL", ProfilingCategory::custom, runTotals);
  result.metadata = sessions.front()->metadata;
  return result;
}

std::string BenchmarkResult::generateReport() const {
  using namespace report;
  const auto d = [](double ms) { return formatDuration(ms / 1000); };
  const std::string ruleLine = "  " + rule() + "\n";
  std::string out = "\n";
  out += "╭" + rule() + "╮\n";
  out += "│  " + padded("MLX BENCHMARK REPORT", 64) + "│\n";
  out += "├" + rule() + "┤\n";
  if (!metadata.empty()) out += "  " + metadataLine(metadata) + "\n";
  out += "  Warm-up: " + std::to_string(warmupRuns) + "  Measured runs: " + std::to_string(measuredRuns) + "\n\n";
  out += "  PHASE TIMINGS (mean ± std)\n" + ruleLine;
  for (const auto& p : phaseStats)
    out += "  " + padded(p.name, 25) + " " + d(p.meanMs) + " ± " + d(p.stdMs) + "  [" + d(p.minMs) + " - " +
           d(p.maxMs) + "]\n";
  out += ruleLine;
  out += "  " + padded("TOTAL", 25) + " " + d(totalStats.meanMs) + " ± " + d(totalStats.stdMs) + "\n";
  if (stepStats)
    out += "\n  STEP\n" + ruleLine + "  Average per step: " + d(stepStats->meanMs) + " ± " + d(stepStats->stdMs) + "\n";
  out += "\n  MEMORY\n" + ruleLine;
  out += "  Peak MLX Active: " + format("%.1f", peakMLXActiveMB) + " MB\n";
  out += "  Peak Process: " + format("%.1f", peakProcessMB) + " MB\n";
  out += "\n╰" + rule() + "╯\n";
  return out;
}

}  // namespace tessary::profiler
