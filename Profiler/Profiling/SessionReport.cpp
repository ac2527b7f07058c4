// ProfilingSession::generateReport: the boxed console report of a session.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Profiler/Profiling/ProfilingSession.h"
#include "Profiler/Profiling/ReportText.h"

namespace tessary::profiler {
namespace {

struct PhaseRow {
  std::string name;
  ProfilingCategory category;
  double durationMs;
  double cpuPercent;
  std::int64_t gpuPercent;
};

bool isStepCategory(ProfilingCategory c) {
  using C = ProfilingCategory;
  return c == C::denoisingStep || c == C::semanticCodeGen || c == C::flowMatching || c == C::codecDecode ||
         c == C::generationStep;
}

}  // namespace

std::string ProfilingSession::generateReport() const {
  using namespace report;
  const auto events = getEvents();
  const auto timeline = getMemoryTimeline();

  std::map<std::string, double> cpuByContext;
  std::map<std::string, std::vector<std::int64_t>> gpuByPhase;
  std::string currentPhase;
  for (const auto& entry : timeline) {
    cpuByContext[entry.context] = entry.cpuTimeSeconds;
    if (entry.context.starts_with("begin:")) {
      const auto name = entry.context.substr(6);
      gpuByPhase[name].push_back(entry.gpuUtilization);
      currentPhase = name;
    } else if (entry.context.starts_with("end:")) {
      const auto name = entry.context.substr(4);
      gpuByPhase[name].push_back(entry.gpuUtilization);
      if (currentPhase == name) currentPhase.clear();
    } else if (entry.context.starts_with("step:") && !currentPhase.empty()) {
      gpuByPhase[currentPhase].push_back(entry.gpuUtilization);
    }
  }

  std::map<std::string, std::pair<std::uint64_t, ProfilingCategory>> openBegins;
  std::vector<double> stepMs;
  std::vector<PhaseRow> rows;
  for (const auto& event : events) {
    switch (event.phase) {
      case ProfilingPhase::complete:
        if (isStepCategory(event.category) && event.durationUs) stepMs.push_back(*event.durationUs / 1000.0);
        break;
      case ProfilingPhase::end: {
        const auto open = openBegins.find(event.name);
        if (open == openBegins.end()) break;
        const auto [beginUs, category] = open->second;
        // A clock set back mid-phase cannot give a negative span.
        const double ms = event.timestampUs >= beginUs ? (event.timestampUs - beginUs) / 1000.0 : 0.0;
        const double seconds = ms / 1000;
        const auto cpu = [&](const std::string& context) {
          const auto found = cpuByContext.find(context);
          return found == cpuByContext.end() ? 0.0 : found->second;
        };
        const double cpuPercent =
            seconds > 0 ? (cpu("end:" + event.name) - cpu("begin:" + event.name)) / seconds * 100 : 0;
        std::int64_t gpuPercent = 0;
        if (const auto samples = gpuByPhase.find(event.name); samples != gpuByPhase.end() && !samples->second.empty()) {
          std::int64_t sum = 0;
          for (auto v : samples->second) sum += v;
          gpuPercent = sum / static_cast<std::int64_t>(samples->second.size());
        }
        rows.push_back(PhaseRow{event.name, category, ms, cpuPercent, gpuPercent});
        openBegins.erase(open);
        break;
      }
      case ProfilingPhase::begin:
        openBegins[event.name] = {event.timestampUs, event.category};
        break;
      default:
        break;
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PhaseRow& a, const PhaseRow& b) { return sortOrder(a.category) < sortOrder(b.category); });
  double totalMs = 0;
  for (const auto& row : rows) totalMs += row.durationMs;

  std::string out = "\n";
  out += "╭" + rule() + "╮\n";
  out += "│  " + padded(title, 64) + "│\n";
  out += "├" + rule() + "┤\n";
  if (const auto line = metadataLine(metadata); !line.empty()) out += "  " + line + "\n";
  out += "  Device: " + deviceArchitecture + "  RAM: " + std::to_string(systemRAMGB) + "GB\n";
  out += "\n";
  out += "  PHASE TIMINGS" + std::string(36, ' ') + "GPU%   CPU%\n";
  out += "  " + rule() + "\n";
  for (const auto& row : rows) {
    const double share = totalMs > 0 ? row.durationMs / totalMs * 100 : 0;
    const auto bars = std::min<long long>(static_cast<long long>(share / 10), 10);
    out += "  " + padded(row.name, 22) + " " + formatDuration(row.durationMs / 1000) + "  " +
           format("%5.1f", share) + "% " + repeated("█", static_cast<std::size_t>(std::max<long long>(bars, 0))) +
           "  " + format("%3lld%%", static_cast<long long>(row.gpuPercent)) + "  " +
           (row.cpuPercent > 0 ? format("%5.1f%%", row.cpuPercent) : std::string("   -  ")) + "\n";
  }
  out += "  " + rule() + "\n";
  out += "  " + padded("TOTAL", 22) + " " + formatDuration(totalMs / 1000) + "  100.0%\n";

  if (!stepMs.empty()) {
    const auto s = statistics(stepMs);
    out += "\n  STEP STATISTICS\n";
    out += "  " + rule() + "\n";
    out += "  Steps: " + std::to_string(s.count) + "\n";
    out += "  Average: " + formatDuration(s.mean / 1000) + "  Std: " + formatDuration(s.std / 1000) + "\n";
    out += "  Min: " + formatDuration(s.min / 1000) + "  Max: " + formatDuration(s.max / 1000) + "\n";
  }

  if (!timeline.empty()) {
    double peakActive = timeline.front().mlxActiveMB, peakProcess = timeline.front().processFootprintMB;
    for (const auto& entry : timeline) {
      peakActive = std::max(peakActive, entry.mlxActiveMB);
      peakProcess = std::max(peakProcess, entry.processFootprintMB);
    }
    out += "\n  MEMORY\n";
    out += "  " + rule() + "\n";
    out += "  Peak MLX Active: " + format("%.1f", peakActive) + " MB\n";
    out += "  Peak Process: " + format("%.1f", peakProcess) + " MB\n";
    const auto isPhaseEntry = [](const MemoryTimelineEntry& e) {
      return e.context.starts_with("begin:") || e.context.starts_with("end:");
    };
    if (std::any_of(timeline.begin(), timeline.end(), isPhaseEntry)) {
      out += "\n  Memory Timeline:\n";
      for (const auto& entry : timeline)
        if (isPhaseEntry(entry))
          out += "    " + padded(entry.context, 35) + " MLX: " + format("%7.1f", entry.mlxActiveMB) + " MB\n";
    }
  }
  out += "\n╰" + rule() + "╯\n";
  return out;
}

}  // namespace tessary::profiler
