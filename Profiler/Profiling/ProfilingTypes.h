// The profiler's value types: configuration and presets, facade timings,
// the fixed category vocabulary with its report order and trace lanes, trace
// phases, recorded events, memory samples and counters, the duration
// formatter of every report, and the category guessed from a phase name.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Json/Json.h"

namespace tessary::profiler {

struct TimingEntry {
  std::string name;
  double duration = 0;  // seconds
  std::chrono::system_clock::time_point startTime;
  std::chrono::system_clock::time_point endTime;

  double durationMs() const { return duration * 1000; }
  std::string durationFormatted() const;
};

struct ProfilingConfig {
  bool trackMemory = true;
  bool trackPerStepMemory = false;
  std::optional<std::filesystem::path> outputDirectory;
  bool exportChromeTrace = true;
  bool printSummary = true;

  static const ProfilingConfig& singleRun();
  static const ProfilingConfig& detailed();
  static ProfilingConfig benchmark(int runs, int warmup);
};

enum class ProfilingCategory {
  modelLoad, modelUnload, textEncoderLoad, textEncoding, textEncoderUnload, vlmInterpretation, tokenization,
  transformerLoad, denoisingLoop, denoisingStep, transformerUnload, upscaler, vaeLoad, vaeDecode, audioLoad,
  audioDenoise, frameConversion, videoWrite, melSpectrogram, audioFeatureExtract, semanticCodeGen, flowMatching,
  codecDecode, voiceEmbedding, audioWrite, prefill, generation, generationStep, decoding, kvCache, visionEncode,
  audioEncode, postProcess, evalSync, memoryOp, custom,
};

std::string_view rawValue(ProfilingCategory category);
std::optional<ProfilingCategory> categoryFromRawValue(std::string_view text);
int sortOrder(ProfilingCategory category);
int threadId(ProfilingCategory category);
std::string_view threadName(ProfilingCategory category);

enum class ProfilingPhase { begin, end, complete, instant, counter, metadata };

std::string_view rawValue(ProfilingPhase phase);
std::optional<ProfilingPhase> phaseFromRawValue(std::string_view text);

struct ProfilingEvent {
  std::string name;
  ProfilingCategory category = ProfilingCategory::custom;
  ProfilingPhase phase = ProfilingPhase::instant;
  std::uint64_t timestampUs = 0;
  std::optional<std::uint64_t> durationUs;
  std::int64_t threadId = 0;
  std::optional<std::int64_t> mlxActiveBytes;
  std::optional<std::int64_t> mlxCacheBytes;
  std::optional<std::int64_t> mlxPeakBytes;
  std::optional<std::int64_t> processFootprintBytes;
  std::optional<std::int64_t> stepIndex;
  std::optional<std::int64_t> totalSteps;

  // Without a thread id the event takes its category's.
  static ProfilingEvent make(std::string name, ProfilingCategory category, ProfilingPhase phase,
                             std::uint64_t timestampUs, std::optional<std::uint64_t> durationUs = std::nullopt,
                             std::optional<std::int64_t> threadId = std::nullopt);

  bool operator==(const ProfilingEvent&) const = default;
};

struct MemoryTimelineEntry {
  std::uint64_t timestampUs = 0;
  std::string context;
  double mlxActiveMB = 0;
  double mlxCacheMB = 0;
  double mlxPeakMB = 0;
  double processFootprintMB = 0;
  double cpuTimeSeconds = 0;
  std::int64_t gpuUtilization = 0;

  bool operator==(const MemoryTimelineEntry&) const = default;
};

struct CounterValue {
  std::string name;
  std::uint64_t timestampUs = 0;
  std::map<std::string, double> values;
};

// JSON forms. Reading throws TessaryError::invalidInput for a missing
// required key or a raw value outside the tables.
json::Json toJson(const ProfilingEvent& event);
ProfilingEvent profilingEventFromJson(const json::Value& value);
json::Json toJson(const MemoryTimelineEntry& entry);
MemoryTimelineEntry memoryTimelineEntryFromJson(const json::Value& value);

// "%7.1fms" below a second, "%7.2fs " below a minute, else "%dm %04.1fs".
std::string formatDuration(double seconds);

// The category a phase name suggests (lower-cased substring rules), else custom.
ProfilingCategory inferCategory(std::string_view phaseName);

constexpr double kBytesPerMB = 1048576.0;

}  // namespace tessary::profiler
