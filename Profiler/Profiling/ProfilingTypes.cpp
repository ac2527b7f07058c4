#include "Profiler/Profiling/ProfilingTypes.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Profiler/Profiling/JsonFields.h"

namespace tessary::profiler {
namespace {

struct CategoryRow {
  ProfilingCategory category;
  std::string_view raw;
  int sortOrder;
  int threadId;
  std::string_view threadName;
};

using C = ProfilingCategory;

constexpr std::array<CategoryRow, 36> kCategories{{
    {C::modelLoad, "model_load", 0, 1, "Model"},
    {C::modelUnload, "model_unload", 22, 1, "Model"},
    {C::textEncoderLoad, "text_encoder_load", 1, 1, "Text Encoding"},
    {C::textEncoding, "text_encoding", 3, 1, "Text Encoding"},
    {C::textEncoderUnload, "text_encoder_unload", 4, 1, "Text Encoding"},
    {C::vlmInterpretation, "vlm_interpretation", 5, 1, "Text Encoding"},
    {C::tokenization, "tokenization", 2, 1, "Text Encoding"},
    {C::transformerLoad, "transformer_load", 6, 2, "Transformer"},
    {C::denoisingLoop, "denoising_loop", 8, 2, "Transformer"},
    {C::denoisingStep, "denoising_step", 9, 2, "Transformer"},
    {C::transformerUnload, "transformer_unload", 10, 2, "Transformer"},
    {C::upscaler, "upscaler", 11, 3, "Upscaler"},
    {C::vaeLoad, "vae_load", 12, 4, "VAE"},
    {C::vaeDecode, "vae_decode", 13, 4, "VAE"},
    {C::audioLoad, "audio_load", 14, 5, "Audio"},
    {C::audioDenoise, "audio_denoise", 15, 5, "Audio"},
    {C::frameConversion, "frame_conversion", 17, 6, "Post-processing"},
    {C::videoWrite, "video_write", 18, 6, "Post-processing"},
    {C::melSpectrogram, "mel_spectrogram", 14, 5, "Audio"},
    {C::audioFeatureExtract, "audio_feature_extract", 14, 5, "Audio"},
    {C::semanticCodeGen, "semantic_code_gen", 8, 2, "Inference"},
    {C::flowMatching, "flow_matching", 9, 2, "Inference"},
    {C::codecDecode, "codec_decode", 16, 5, "Audio"},
    {C::voiceEmbedding, "voice_embedding", 15, 5, "Audio"},
    {C::audioWrite, "audio_write", 18, 6, "Post-processing"},
    {C::prefill, "prefill", 7, 2, "Inference"},
    {C::generation, "generation", 8, 2, "Inference"},
    {C::generationStep, "generation_step", 9, 2, "Inference"},
    {C::decoding, "decoding", 10, 2, "Inference"},
    {C::kvCache, "kv_cache", 10, 2, "Inference"},
    {C::visionEncode, "vision_encode", 5, 5, "Vision"},
    {C::audioEncode, "audio_encode", 14, 5, "Audio"},
    {C::postProcess, "post_process", 19, 6, "Post-processing"},
    {C::evalSync, "eval_sync", 20, 8, "eval() Syncs"},
    {C::memoryOp, "memory_op", 21, 7, "Memory"},
    {C::custom, "custom", 23, 9, "Other"},
}};

const CategoryRow& row(ProfilingCategory category) { return kCategories[static_cast<std::size_t>(category)]; }

constexpr std::array<std::string_view, 6> kPhaseLetters{"B", "E", "X", "i", "C", "M"};

struct InferenceRule {
  std::array<std::string_view, 2> fragments;
  ProfilingCategory category;
};

// Order matters: "unload text" holds "load text", "codec" names also hold
// "decod", "audio denois" holds "denois".
constexpr std::array<InferenceRule, 28> kInferenceRules{{
    {{"unload text", "unload gemma"}, C::textEncoderUnload},
    {{"unload transformer", ""}, C::transformerUnload},
    {{"load text", "load gemma"}, C::textEncoderLoad},
    {{"vlm", "prompt enhancement"}, C::vlmInterpretation},
    {{"tokeniz", ""}, C::tokenization},
    {{"text encod", ""}, C::textEncoding},
    {{"load transformer", ""}, C::transformerLoad},
    {{"load vae", ""}, C::vaeLoad},
    {{"load audio", "audio model"}, C::audioLoad},
    {{"audio denois", ""}, C::audioDenoise},
    {{"mel", "spectrogram"}, C::melSpectrogram},
    {{"audio feature", "feature extract"}, C::audioFeatureExtract},
    {{"semantic code", "semantic gen"}, C::semanticCodeGen},
    {{"flow match", ""}, C::flowMatching},
    {{"codec", "waveform decode"}, C::codecDecode},
    {{"voice embed", ""}, C::voiceEmbedding},
    {{"audio write", "wav write"}, C::audioWrite},
    {{"upscal", ""}, C::upscaler},
    {{"denois", ""}, C::denoisingLoop},
    {{"vae decode", "vae forward"}, C::vaeDecode},
    {{"frame conver", ""}, C::frameConversion},
    {{"video write", ""}, C::videoWrite},
    {{"prefill", ""}, C::prefill},
    {{"decod", ""}, C::decoding},
    {{"generat", ""}, C::generation},
    {{"vision", ""}, C::visionEncode},
    {{"audio encod", ""}, C::audioEncode},
    {{"post", "export"}, C::postProcess},
}};

std::string printf1(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string TimingEntry::durationFormatted() const { return formatDuration(duration); }

const ProfilingConfig& ProfilingConfig::singleRun() {
  static const ProfilingConfig config{true, false, std::nullopt, true, true};
  return config;
}

const ProfilingConfig& ProfilingConfig::detailed() {
  static const ProfilingConfig config{true, true, std::nullopt, true, true};
  return config;
}

ProfilingConfig ProfilingConfig::benchmark(int, int) { return ProfilingConfig{true, false, std::nullopt, false, true}; }

std::string_view rawValue(ProfilingCategory category) { return row(category).raw; }

std::optional<ProfilingCategory> categoryFromRawValue(std::string_view text) {
  for (const auto& r : kCategories)
    if (r.raw == text) return r.category;
  return std::nullopt;
}

int sortOrder(ProfilingCategory category) { return row(category).sortOrder; }
int threadId(ProfilingCategory category) { return row(category).threadId; }
std::string_view threadName(ProfilingCategory category) { return row(category).threadName; }

std::string_view rawValue(ProfilingPhase phase) { return kPhaseLetters[static_cast<std::size_t>(phase)]; }

std::optional<ProfilingPhase> phaseFromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < kPhaseLetters.size(); ++i)
    if (kPhaseLetters[i] == text) return static_cast<ProfilingPhase>(i);
  return std::nullopt;
}

ProfilingEvent ProfilingEvent::make(std::string name, ProfilingCategory category, ProfilingPhase phase,
                                    std::uint64_t timestampUs, std::optional<std::uint64_t> durationUs,
                                    std::optional<std::int64_t> threadId) {
  ProfilingEvent event;
  event.name = std::move(name);
  event.category = category;
  event.phase = phase;
  event.timestampUs = timestampUs;
  event.durationUs = durationUs;
  event.threadId = threadId.value_or(profiler::threadId(category));
  return event;
}

json::Json toJson(const ProfilingEvent& event) {
  json::Json out;
  out["name"] = event.name;
  out["category"] = rawValue(event.category);
  out["phase"] = rawValue(event.phase);
  out["timestampUs"] = event.timestampUs;
  if (event.durationUs) out["durationUs"] = *event.durationUs;
  out["threadId"] = event.threadId;
  const auto put = [&](const char* key, const std::optional<std::int64_t>& value) {
    if (value) out[key] = *value;
  };
  put("mlxActiveBytes", event.mlxActiveBytes);
  put("mlxCacheBytes", event.mlxCacheBytes);
  put("mlxPeakBytes", event.mlxPeakBytes);
  put("processFootprintBytes", event.processFootprintBytes);
  put("stepIndex", event.stepIndex);
  put("totalSteps", event.totalSteps);
  return out;
}

ProfilingEvent profilingEventFromJson(const json::Value& value) {
  ProfilingEvent event;
  event.name = jsonfields::required(value, "name").get<std::string>();
  const auto category = categoryFromRawValue(jsonfields::required(value, "category").get<std::string>());
  if (!category) throw TessaryError::invalidInput("unknown category");
  event.category = *category;
  const auto phase = phaseFromRawValue(jsonfields::required(value, "phase").get<std::string>());
  if (!phase) throw TessaryError::invalidInput("unknown phase");
  event.phase = *phase;
  event.timestampUs = jsonfields::required(value, "timestampUs").get<std::uint64_t>();
  event.threadId = jsonfields::required(value, "threadId").get<std::int64_t>();
  event.durationUs = jsonfields::optional<std::uint64_t>(value, "durationUs");
  event.mlxActiveBytes = jsonfields::optional<std::int64_t>(value, "mlxActiveBytes");
  event.mlxCacheBytes = jsonfields::optional<std::int64_t>(value, "mlxCacheBytes");
  event.mlxPeakBytes = jsonfields::optional<std::int64_t>(value, "mlxPeakBytes");
  event.processFootprintBytes = jsonfields::optional<std::int64_t>(value, "processFootprintBytes");
  event.stepIndex = jsonfields::optional<std::int64_t>(value, "stepIndex");
  event.totalSteps = jsonfields::optional<std::int64_t>(value, "totalSteps");
  return event;
}

json::Json toJson(const MemoryTimelineEntry& entry) {
  json::Json out;
  out["timestampUs"] = entry.timestampUs;
  out["context"] = entry.context;
  out["mlxActiveMB"] = entry.mlxActiveMB;
  out["mlxCacheMB"] = entry.mlxCacheMB;
  out["mlxPeakMB"] = entry.mlxPeakMB;
  out["processFootprintMB"] = entry.processFootprintMB;
  out["cpuTimeSeconds"] = entry.cpuTimeSeconds;
  out["gpuUtilization"] = entry.gpuUtilization;
  return out;
}

MemoryTimelineEntry memoryTimelineEntryFromJson(const json::Value& value) {
  MemoryTimelineEntry entry;
  entry.timestampUs = jsonfields::required(value, "timestampUs").get<std::uint64_t>();
  entry.context = jsonfields::required(value, "context").get<std::string>();
  entry.mlxActiveMB = jsonfields::required(value, "mlxActiveMB").get<double>();
  entry.mlxCacheMB = jsonfields::required(value, "mlxCacheMB").get<double>();
  entry.mlxPeakMB = jsonfields::required(value, "mlxPeakMB").get<double>();
  entry.processFootprintMB = jsonfields::required(value, "processFootprintMB").get<double>();
  entry.cpuTimeSeconds = jsonfields::required(value, "cpuTimeSeconds").get<double>();
  entry.gpuUtilization = jsonfields::required(value, "gpuUtilization").get<std::int64_t>();
  return entry;
}

std::string formatDuration(double seconds) {
  if (seconds < 1) return printf1("%7.1fms", seconds * 1000);
  if (seconds < 60) return printf1("%7.2fs ", seconds);
  const auto minutes = static_cast<long long>(seconds / 60);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lldm %04.1fs", minutes, std::fmod(seconds, 60.0));
  return buffer;
}

ProfilingCategory inferCategory(std::string_view phaseName) {
  const std::string lower = text::lowercased(phaseName);
  for (const auto& rule : kInferenceRules)
    for (auto fragment : rule.fragments)
      if (!fragment.empty() && lower.find(fragment) != std::string::npos) return rule.category;
  return C::custom;
}

}  // namespace tessary::profiler
