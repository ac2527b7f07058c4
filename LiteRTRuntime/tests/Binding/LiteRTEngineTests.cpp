#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LiteRTRuntime/Binding/LiteRT.h"
#include "ScriptedRuntime.h"

namespace tessary::litert {
namespace {

using testing::ScriptedRuntime;

LiteRTFailure captureFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (const LiteRTFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "expected a LiteRTFailure";
  return LiteRTFailure("none", 0, std::nullopt);
}

TEST(LiteRTFailureTest, TextNamesTheCallAndAddsTheMessageOnlyWhenPresent) {
  EXPECT_EQ(LiteRTFailure("engine_create", 3, std::nullopt).description(),
            "LiteRT-LM engine_create failed (status 3)");
  EXPECT_EQ(LiteRTFailure("decode", 0, "boom").description(), "LiteRT-LM decode failed (status 0): boom");
  EXPECT_STREQ(LiteRTFailure("session_clone", 4294967295u, "x").what(),
               "LiteRT-LM session_clone failed (status 4294967295): x");
}

class LiteRTEngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
  LiteRTEngineOptions options = testing::engineOptions("/models/gemma", 4096);
};

TEST_F(LiteRTEngineTest, BuildsInOrderPassesTheOptionsAndCountsLiveEngines) {
  auto cacheDir =
      std::filesystem::temp_directory_path() / ("litert-cache-" + std::to_string(::getpid())) / "a";
  std::filesystem::remove_all(cacheDir.parent_path());
  options.cacheDirectory = cacheDir.string();
  options.activation = LiteRTActivation::float16;
  options.drafter = LiteRTDrafter::adaptive;
  const auto before = LiteRTEngine::liveCount();

  auto engine = LiteRTEngine::create(options, runtime);

  EXPECT_EQ(LiteRTEngine::liveCount(), before + 1);
  EXPECT_EQ(runtime->calls(), (std::vector<std::string>{
                                  "setMinLogLevel", "engineSettingsCreate", "engineSettingsSetMaxNumTokens",
                                  "engineSettingsSetCacheDir", "engineSettingsSetActivationDataType",
                                  "speculativeDecodingConfigCreate", "speculativeDecodingConfigSetMode",
                                  "engineSettingsSetSpeculativeDecodingConfig", "engineCreate",
                                  "speculativeDecodingConfigDelete", "engineSettingsDelete"}));
  EXPECT_EQ(runtime->logLevel, 4);
  EXPECT_EQ(runtime->modelPath, "/models/gemma");
  EXPECT_EQ(runtime->backend, "gpu");
  EXPECT_EQ(runtime->maxNumTokens, 4096);
  EXPECT_EQ(runtime->cacheDir, cacheDir.string());
  EXPECT_TRUE(std::filesystem::is_directory(cacheDir));
  EXPECT_EQ(runtime->activation, 1);
  EXPECT_EQ(runtime->drafterMode, 2);
  EXPECT_EQ(runtime->liveObjects(), 1u);  // only the engine

  engine.reset();
  EXPECT_EQ(LiteRTEngine::liveCount(), before);
  EXPECT_EQ(runtime->count("engineDelete"), 1);
  EXPECT_EQ(runtime->liveObjects(), 0u);
  std::filesystem::remove_all(cacheDir.parent_path());
}

TEST_F(LiteRTEngineTest, DefaultsMakeADrafterConfigAndSkipTheCacheFolder) {
  auto engine = LiteRTEngine::create(options, runtime);
  EXPECT_EQ(runtime->count("engineSettingsSetCacheDir"), 0);
  EXPECT_EQ(runtime->activation, 0);
  EXPECT_EQ(runtime->drafterMode, 1);
  options.drafter = LiteRTDrafter::off;
  auto second = LiteRTEngine::create(options, runtime);
  EXPECT_EQ(runtime->drafterMode, 0);
  EXPECT_EQ(runtime->count("speculativeDecodingConfigCreate"), 2);
}

struct StepFailure {
  std::string nativeCall;
  bool nullResult;
  std::string call;
  std::uint32_t code;
  std::optional<std::string> message;
};

TEST_F(LiteRTEngineTest, EveryFailedStepIsNamedAndLeavesNothingBehind) {
  const std::vector<StepFailure> cases = {
      {"engineSettingsCreate", false, "engine_settings_create", 5, "bad model"},
      {"engineSettingsCreate", true, "engine_settings_create", 0, "no settings"},
      {"engineSettingsSetMaxNumTokens", false, "set_max_num_tokens", 5, "bad model"},
      {"engineSettingsSetCacheDir", false, "set_cache_dir", 5, "bad model"},
      {"engineSettingsSetActivationDataType", false, "set_activation_data_type", 5, "bad model"},
      {"speculativeDecodingConfigCreate", false, "speculative_decoding_config_create", 5, "bad model"},
      {"speculativeDecodingConfigSetMode", false, "speculative_decoding_config_set_mode", 5, "bad model"},
      {"engineSettingsSetSpeculativeDecodingConfig", false, "set_speculative_decoding_config", 5,
       "bad model"},
      {"engineCreate", false, "engine_create", 5, "bad model"},
      {"engineCreate", true, "engine_create", 0, "no engine"},
  };
  options.cacheDirectory = (std::filesystem::temp_directory_path() / "litert-cache-failures").string();
  const auto before = LiteRTEngine::liveCount();
  for (const auto& step : cases) {
    SCOPED_TRACE(step.nativeCall + (step.nullResult ? " (null)" : ""));
    auto scripted = std::make_shared<ScriptedRuntime>();
    scripted->failMessage = "bad model";
    if (step.nullResult) {
      scripted->nullResults.insert(step.nativeCall);
    } else {
      scripted->failures[step.nativeCall] = 5;
    }
    auto failure = captureFailure([&] { LiteRTEngine::create(options, scripted); });
    EXPECT_EQ(failure.call(), step.call);
    EXPECT_EQ(failure.code(), step.code);
    EXPECT_EQ(failure.message(), step.message);
    EXPECT_EQ(scripted->liveObjects(), 0u);
    EXPECT_EQ(LiteRTEngine::liveCount(), before);
  }
  std::filesystem::remove_all(*options.cacheDirectory);
}

TEST_F(LiteRTEngineTest, FailureWithoutARuntimeMessageHasNone) {
  runtime->failures["engineCreate"] = 9;
  auto failure = captureFailure([&] { LiteRTEngine::create(options, runtime); });
  EXPECT_EQ(failure.message(), std::nullopt);
  EXPECT_EQ(failure.description(), "LiteRT-LM engine_create failed (status 9)");
}

TEST_F(LiteRTEngineTest, ContextSizeOutsideThirtyTwoBitsIsRefusedNotTruncated) {
  for (std::int64_t tokens : {std::int64_t{1} << 32, std::int64_t{2147483648}, std::int64_t{-2147483649}}) {
    options.maxNumTokens = tokens;
    auto failure = captureFailure([&] { LiteRTEngine::create(options, runtime); });
    EXPECT_EQ(failure.code(), 0u);
    EXPECT_EQ(failure.call(), "set_max_num_tokens");
    EXPECT_NE(failure.message()->find(std::to_string(tokens)), std::string::npos);
  }
  EXPECT_EQ(runtime->liveObjects(), 0u);
  EXPECT_EQ(runtime->count("engineSettingsSetMaxNumTokens"), 0);
}

TEST_F(LiteRTEngineTest, TokenCountDeletesTheResultWhetherOrNotTheCountIsRead) {
  auto engine = LiteRTEngine::create(options, runtime);
  runtime->tokenCountToReport = 42;
  EXPECT_EQ(engine->tokenCount("hello"), 42);
  EXPECT_EQ(runtime->count("tokenizeResultDelete"), 1);

  runtime->failures["tokenizeResultGetNumTokens"] = 2;
  auto failure = captureFailure([&] { engine->tokenCount("hello"); });
  EXPECT_EQ(failure.call(), "tokenize_result_get_num_tokens");
  EXPECT_EQ(runtime->count("tokenizeResultDelete"), 2);

  runtime->failures = {{"engineTokenize", 3}};
  EXPECT_EQ(captureFailure([&] { engine->tokenCount("hello"); }).call(), "engine_tokenize");
  EXPECT_EQ(runtime->liveObjects(), 1u);  // the engine
}

struct SamplingCase {
  LiteRTSampling sampling;
  float temperature;
  std::int32_t topK;
};

TEST_F(LiteRTEngineTest, SessionSamplingIsGreedyAtOrBelowZeroTemperature) {
  auto engine = LiteRTEngine::create(options, runtime);
  const std::vector<SamplingCase> cases = {
      {LiteRTSampling::greedy(), 0.0f, 1}, {{0, 40, 0.9, 3}, 0.0f, 1},  {{-0.5, 40, 0.9, 3}, 0.0f, 1},
      {{0.7, 40, 0.9, 3}, 0.7f, 40},       {{0.7, 0, 0.9, 3}, 0.7f, 1}, {{1.2, -5, 0.5, 3}, 1.2f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampling.temperature);
    auto session = engine->makeSession(c.sampling, 512);
    EXPECT_EQ(runtime->temperature, c.temperature);
    EXPECT_EQ(runtime->topK, c.topK);
    EXPECT_EQ(runtime->topP, static_cast<float>(c.sampling.topP));
    EXPECT_EQ(runtime->seed, c.sampling.seed);
  }
  EXPECT_EQ(runtime->samplerKind, 2);
  EXPECT_EQ(runtime->applyPromptTemplate, false);
  EXPECT_EQ(runtime->maxOutputTokens, 512);
  EXPECT_EQ(runtime->count("samplerParamsDelete"), static_cast<int>(cases.size()));
  EXPECT_EQ(runtime->count("sessionConfigDelete"), static_cast<int>(cases.size()));
}

TEST_F(LiteRTEngineTest, EveryFailedSessionStepIsNamedAndLeavesNothingBehind) {
  auto engine = LiteRTEngine::create(options, runtime);
  const std::vector<StepFailure> cases = {
      {"sessionConfigCreate", false, "session_config_create", 6, "nope"},
      {"sessionConfigSetApplyPromptTemplate", false, "set_apply_prompt_template", 6, "nope"},
      {"sessionConfigSetMaxOutputTokens", false, "set_max_output_tokens", 6, "nope"},
      {"samplerParamsCreate", false, "sampler_params_create", 6, "nope"},
      {"samplerParamsSetTopK", false, "set_top_k", 6, "nope"},
      {"samplerParamsSetTopP", false, "set_top_p", 6, "nope"},
      {"samplerParamsSetTemperature", false, "set_temperature", 6, "nope"},
      {"samplerParamsSetSeed", false, "set_seed", 6, "nope"},
      {"sessionConfigSetSamplerParams", false, "set_sampler_params", 6, "nope"},
      {"engineCreateSession", false, "engine_create_session", 6, "nope"},
      {"engineCreateSession", true, "engine_create_session", 0, "no session"},
  };
  runtime->failMessage = "nope";
  for (const auto& step : cases) {
    SCOPED_TRACE(step.nativeCall + (step.nullResult ? " (null)" : ""));
    runtime->failures.clear();
    runtime->nullResults.clear();
    if (step.nullResult) {
      runtime->nullResults.insert(step.nativeCall);
    } else {
      runtime->failures[step.nativeCall] = 6;
    }
    auto failure = captureFailure([&] { engine->makeSession({0.7, 40, 0.9, 1}, 100); });
    EXPECT_EQ(failure.call(), step.call);
    EXPECT_EQ(failure.code(), step.code);
    EXPECT_EQ(failure.message(), step.message);
    EXPECT_EQ(runtime->liveObjects(), 1u);  // the engine
  }
}

TEST_F(LiteRTEngineTest, SessionValuesOutsideThirtyTwoBitsAreRefusedBeforeAnyNativeCall) {
  auto engine = LiteRTEngine::create(options, runtime);
  const auto callsBefore = runtime->calls().size();
  const std::int64_t huge = std::int64_t{1} << 40;
  struct Case {
    LiteRTSampling sampling;
    std::int64_t maxOutputTokens;
    std::string call;
  };
  for (const auto& c : std::vector<Case>{{{0.7, 40, 0.9, 0}, huge, "set_max_output_tokens"},
                                         {{0.7, huge, 0.9, 0}, 10, "set_top_k"},
                                         {{0.7, 40, 0.9, -huge}, 10, "set_seed"}}) {
    auto failure = captureFailure([&] { engine->makeSession(c.sampling, c.maxOutputTokens); });
    EXPECT_EQ(failure.call(), c.call);
    EXPECT_EQ(failure.code(), 0u);
    EXPECT_TRUE(failure.message().has_value());
  }
  EXPECT_EQ(runtime->calls().size(), callsBefore);
  // A greedy session sends top-k 1 whatever the requested value, so nothing is out of range.
  EXPECT_NO_THROW(engine->makeSession({0, huge, 0.9, 0}, 10));
}

}  // namespace
}  // namespace tessary::litert
