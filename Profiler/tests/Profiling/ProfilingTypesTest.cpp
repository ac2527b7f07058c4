#include <gtest/gtest.h>

#include "Core/Base/TessaryError.h"
#include "Profiler/Profiling/ProfilingTypes.h"

namespace tessary::profiler {
namespace {

TEST(ProfilingTypes, FormatDurationTable) {
  const std::vector<std::pair<double, std::string>> cases{
      {0, "    0.0ms"},   {0.0123, "   12.3ms"}, {0.9999, "  999.9ms"}, {1, "   1.00s "},
      {2.5, "   2.50s "}, {59.999, "  60.00s "}, {60, "1m 00.0s"},     {125.0, "2m 05.0s"},
      {3600, "60m 00.0s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(ProfilingTypes, InferCategoryTable) {
  using C = ProfilingCategory;
  const std::vector<std::pair<std::string, C>> cases{
      {"Tokenization", C::tokenization},
      {"Prefill", C::prefill},
      {"Generation", C::generation},
      {"Semantic Code Generation", C::semanticCodeGen},
      {"Flow Matching", C::flowMatching},
      {"Codec Decode", C::codecDecode},
      {"Training", C::custom},
      {"UNLOAD TEXT encoder", C::textEncoderUnload},
      {"Load Text Encoder", C::textEncoderLoad},
      {"audio denoise pass", C::audioDenoise},
      {"Denoising", C::denoisingLoop},
      {"Mel frames", C::melSpectrogram},
      {"Vision tower", C::visionEncode},
      {"Export trace", C::postProcess},
      {"Bring the model into memory", C::custom},
  };
  for (const auto& [name, category] : cases) EXPECT_EQ(inferCategory(name), category) << name;
}

TEST(ProfilingTypes, CategoryTablesAndRawValues) {
  EXPECT_EQ(rawValue(ProfilingCategory::audioFeatureExtract), "audio_feature_extract");
  EXPECT_EQ(categoryFromRawValue("model_load"), ProfilingCategory::modelLoad);
  EXPECT_EQ(categoryFromRawValue("modelLoad"), std::nullopt);
  EXPECT_EQ(threadName(ProfilingCategory::visionEncode), "Vision");
  EXPECT_EQ(threadId(ProfilingCategory::visionEncode), 5);
  EXPECT_EQ(sortOrder(ProfilingCategory::custom), 23);
  EXPECT_EQ(phaseFromRawValue("X"), ProfilingPhase::complete);
  EXPECT_EQ(phaseFromRawValue("x"), std::nullopt);
  EXPECT_EQ(ProfilingEvent::make("a", ProfilingCategory::flowMatching, ProfilingPhase::begin, 0).threadId, 2);
  EXPECT_EQ(ProfilingEvent::make("a", ProfilingCategory::custom, ProfilingPhase::begin, 0).threadId, 9);
  const auto a = ProfilingConfig::benchmark(10, 2), b = ProfilingConfig::benchmark(1, 0);
  EXPECT_EQ(a.exportChromeTrace, b.exportChromeTrace);
  EXPECT_FALSE(a.exportChromeTrace);
  EXPECT_TRUE(ProfilingConfig::detailed().trackPerStepMemory);
}

TEST(ProfilingTypes, EventJsonWritesOnlyPresentFieldsAndReadsBack) {
  const auto begin = ProfilingEvent::make("Load", ProfilingCategory::modelLoad, ProfilingPhase::begin, 5);
  EXPECT_EQ(toJson(begin).dump(), R"({"name":"Load","category":"model_load","phase":"B","timestampUs":5,"threadId":1})");

  auto step = ProfilingEvent::make("Step 1/2", ProfilingCategory::generationStep, ProfilingPhase::complete, 7, 3);
  step.mlxActiveBytes = 1;
  step.mlxCacheBytes = 0;
  step.mlxPeakBytes = 2;
  step.processFootprintBytes = 3;
  step.stepIndex = 1;
  step.totalSteps = 2;
  const auto text = toJson(step).dump();
  EXPECT_EQ(profilingEventFromJson(json::Value::parse(text)), step);

  auto wrongCategory = json::Value::parse(toJson(begin).dump());
  wrongCategory["category"] = "modelLoad";
  EXPECT_THROW(profilingEventFromJson(wrongCategory), TessaryError);
  auto noThread = json::Value::parse(toJson(begin).dump());
  noThread.erase("threadId");
  EXPECT_THROW(profilingEventFromJson(noThread), TessaryError);

  const MemoryTimelineEntry entry{4, "begin:Load", 1.5, 0, 2, 100, 0.25, 7};
  EXPECT_EQ(memoryTimelineEntryFromJson(json::Value::parse(toJson(entry).dump())), entry);
}

}  // namespace
}  // namespace tessary::profiler
