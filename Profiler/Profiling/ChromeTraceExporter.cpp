#include "Profiler/Profiling/ChromeTraceExporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Json/Json.h"
#include "Profiler/Profiling/ProfilingSession.h"

namespace tessary::profiler {
namespace {

using json::Value;

constexpr const char* kEmptyDocument = "{ \"traceEvents\": [] }";

double roundedTo(double value, double scale) { return std::round(value * scale) / scale; }

std::string megabytes(std::int64_t bytes) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(bytes) / kBytesPerMB);
  return buffer;
}

Value metadataEvent(const char* name, int pid, std::int64_t tid, const std::string& label) {
  return Value{{"name", name}, {"ph", "M"}, {"pid", pid}, {"tid", tid}, {"args", Value{{"name", label}}}};
}

Value processName(const std::string& label, int pid) { return metadataEvent("process_name", pid, 0, label); }

Value threadNameEvent(int pid, std::int64_t tid, const std::string& label) {
  return metadataEvent("thread_name", pid, tid, label);
}

Value traceEvent(const ProfilingEvent& event, int pid, bool withArgs) {
  Value out{{"name", event.name},
            {"cat", std::string(rawValue(event.category))},
            {"ph", std::string(rawValue(event.phase))},
            {"ts", event.timestampUs},
            {"pid", pid},
            {"tid", event.threadId}};
  if (event.phase == ProfilingPhase::complete && event.durationUs) out["dur"] = *event.durationUs;
  if (event.phase == ProfilingPhase::instant) out["s"] = "g";
  if (withArgs) {
    Value args = Value::object();
    if (event.mlxActiveBytes) args["mlx_active_mb"] = megabytes(*event.mlxActiveBytes);
    if (event.mlxCacheBytes) args["mlx_cache_mb"] = megabytes(*event.mlxCacheBytes);
    if (event.mlxPeakBytes) args["mlx_peak_mb"] = megabytes(*event.mlxPeakBytes);
    if (event.processFootprintBytes) args["process_mb"] = megabytes(*event.processFootprintBytes);
    if (event.stepIndex) args["step"] = *event.stepIndex;
    if (event.totalSteps) args["total_steps"] = *event.totalSteps;
    if (!args.empty()) out["args"] = std::move(args);
  }
  return out;
}

Value memoryCounter(const MemoryTimelineEntry& entry, int pid, bool withCache) {
  Value args{{"MLX Active (MB)", roundedTo(entry.mlxActiveMB, 10)},
             {"Process (MB)", roundedTo(entry.processFootprintMB, 10)}};
  if (withCache) args["MLX Cache (MB)"] = roundedTo(entry.mlxCacheMB, 10);
  return Value{{"name", "Memory"}, {"cat", "memory"}, {"ph", "C"}, {"ts", entry.timestampUs},
               {"pid", pid},       {"tid", 7},          {"args", std::move(args)}};
}

std::string serialised(const Value& events) {
  try {
    return Value{{"traceEvents", events}}.dump(2);
  } catch (const nlohmann::json::exception&) {
    return kEmptyDocument;
  }
}

}  // namespace

std::string ChromeTraceExporter::exportSession(const ProfilingSession& session) {
  Value events = Value::array();
  const auto model = session.metadata.find("model");
  events.push_back(processName(model != session.metadata.end() ? model->second : "MLX Pipeline", 1));
  const std::vector<std::pair<int, const char*>> lanes{{1, "Text Encoding"}, {2, "Transformer"}, {3, "Upscaler"},
                                                       {4, "VAE"},           {5, "Audio"},       {6, "Post-processing"},
                                                       {7, "Memory"},        {8, "eval() Syncs"}};
  for (const auto& [tid, label] : lanes) events.push_back(threadNameEvent(1, tid, label));

  for (const auto& event : session.getEvents()) events.push_back(traceEvent(event, 1, true));

  const auto timeline = session.getMemoryTimeline();
  for (const auto& entry : timeline) events.push_back(memoryCounter(entry, 1, true));
  for (std::size_t i = 1; i < timeline.size(); ++i) {
    const auto& a = timeline[i - 1];
    const auto& b = timeline[i];
    const double elapsed =
        static_cast<double>(static_cast<std::int64_t>(b.timestampUs) - static_cast<std::int64_t>(a.timestampUs)) /
        1'000'000;
    // All threads of the process count, so the figure may pass 100 (capped at 800).
    const double cpu = elapsed > 0 ? std::min((b.cpuTimeSeconds - a.cpuTimeSeconds) / elapsed * 100, 800.0) : 0;
    events.push_back(Value{{"name", "Utilization"},
                           {"cat", "utilization"},
                           {"ph", "C"},
                           {"ts", b.timestampUs},
                           {"pid", 1},
                           {"tid", 8},
                           {"args", Value{{"GPU (%)", b.gpuUtilization}, {"CPU (%, all threads)", roundedTo(cpu, 10)}}}});
  }

  for (const auto& counter : session.getCounterValues()) {
    Value args = Value::object();
    for (const auto& [key, value] : counter.values) args[key] = roundedTo(value, 10'000);
    events.push_back(Value{{"name", counter.name}, {"cat", "training"}, {"ph", "C"}, {"ts", counter.timestampUs},
                           {"pid", 1},             {"tid", 9},          {"args", std::move(args)}});
  }
  if (!session.getCounterValues().empty()) events.push_back(threadNameEvent(1, 9, "Training Metrics"));

  Value facts = Value::object();
  for (const auto& [key, value] : session.metadata) facts[key] = value;
  facts["device"] = session.deviceArchitecture;
  facts["ram_gb"] = std::to_string(session.systemRAMGB);
  facts["session_id"] = session.sessionId;
  events.push_back(Value{{"name", "Session Info"}, {"cat", "metadata"}, {"ph", "i"}, {"ts", 0},
                         {"pid", 1},               {"tid", 0},          {"s", "g"},  {"args", std::move(facts)}});
  return serialised(events);
}

std::string ChromeTraceExporter::exportComparison(const std::vector<LabelledSession>& sessions) {
  Value events = Value::array();
  int pid = 0;
  for (const auto& [label, session] : sessions) {
    ++pid;
    events.push_back(processName(label, pid));
    const std::vector<std::pair<int, const char*>> lanes{
        {1, "Text Encoding"}, {2, "Transformer"}, {3, "Upscaler"}, {4, "VAE"}, {5, "Audio"}, {7, "Memory"}};
    for (const auto& [tid, name] : lanes) events.push_back(threadNameEvent(pid, tid, name));
    for (const auto& event : session->getEvents()) events.push_back(traceEvent(event, pid, false));
    for (const auto& entry : session->getMemoryTimeline()) events.push_back(memoryCounter(entry, pid, false));
  }
  return serialised(events);
}

}  // namespace tessary::profiler
