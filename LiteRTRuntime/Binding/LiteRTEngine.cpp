#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "LiteRTRuntime/Binding/LiteRT.h"
#include "LiteRTRuntime/Binding/NativeCalls.h"

namespace tessary::litert {

namespace {

// Engines created and not yet deleted, process-wide. Never destroyed, so an
// engine released during exit still finds it.
struct LiveCounter {
  std::mutex lock;
  std::int64_t count = 0;

  static LiveCounter& shared() {
    static auto* counter = new LiveCounter();
    return *counter;
  }
  void add(std::int64_t delta) {
    std::lock_guard guard(lock);
    count += delta;
  }
};

int activationNumber(LiteRTActivation activation) {
  return activation == LiteRTActivation::float16 ? 1 : 0;
}

int drafterNumber(LiteRTDrafter drafter) {
  switch (drafter) {
    case LiteRTDrafter::off:
      return 0;
    case LiteRTDrafter::on:
      return 1;
    case LiteRTDrafter::adaptive:
      return 2;
  }
  return 1;
}

}  // namespace

using detail::check;
using detail::checkedInt32;
using detail::ScopeExit;

std::shared_ptr<LiteRTEngine> LiteRTEngine::create(const LiteRTEngineOptions& options,
                                                   std::shared_ptr<NativeRuntime> runtime) {
  // Checked before any native object exists, so a refusal leaves nothing behind.
  const std::int32_t maxNumTokens = checkedInt32(options.maxNumTokens, "set_max_num_tokens", "maxNumTokens");
  NativeRuntime& native = *runtime;

  native.setMinLogLevel(4);

  Handle settings = 0;
  check(native, native.engineSettingsCreate(options.modelPath, options.backend, &settings),
        "engine_settings_create");
  if (settings == 0) throw LiteRTFailure("engine_settings_create", 0, "no settings");
  Handle config = 0;
  // The engine does not need its settings once it exists, and a failed
  // construction must not leak them.
  ScopeExit cleanup([&] {
    if (config != 0) native.speculativeDecodingConfigDelete(config);
    native.engineSettingsDelete(settings);
  });

  check(native, native.engineSettingsSetMaxNumTokens(settings, maxNumTokens), "set_max_num_tokens");
  if (options.cacheDirectory) {
    std::error_code ignored;
    std::filesystem::create_directories(*options.cacheDirectory, ignored);
    check(native, native.engineSettingsSetCacheDir(settings, *options.cacheDirectory), "set_cache_dir");
  }
  check(native, native.engineSettingsSetActivationDataType(settings, activationNumber(options.activation)),
        "set_activation_data_type");
  check(native, native.speculativeDecodingConfigCreate(&config), "speculative_decoding_config_create");
  check(native, native.speculativeDecodingConfigSetMode(config, drafterNumber(options.drafter)),
        "speculative_decoding_config_set_mode");
  check(native, native.engineSettingsSetSpeculativeDecodingConfig(settings, config),
        "set_speculative_decoding_config");

  Handle engine = 0;
  check(native, native.engineCreate(settings, &engine), "engine_create");
  if (engine == 0) throw LiteRTFailure("engine_create", 0, "no engine");

  auto made = std::shared_ptr<LiteRTEngine>(new LiteRTEngine(std::move(runtime), engine));
  LiveCounter::shared().add(1);
  return made;
}

LiteRTEngine::LiteRTEngine(std::shared_ptr<NativeRuntime> runtime, Handle handle)
    : runtime_(std::move(runtime)), handle_(handle) {}

LiteRTEngine::~LiteRTEngine() {
  runtime_->engineDelete(handle_);
  LiveCounter::shared().add(-1);
}

std::int64_t LiteRTEngine::liveCount() {
  auto& counter = LiveCounter::shared();
  std::lock_guard guard(counter.lock);
  return counter.count;
}

std::int64_t LiteRTEngine::tokenCount(const std::string& text) {
  NativeRuntime& native = *runtime_;
  Handle result = 0;
  check(native, native.engineTokenize(handle_, text, &result), "engine_tokenize");
  if (result == 0) throw LiteRTFailure("engine_tokenize", 0, "no result");
  ScopeExit cleanup([&] { native.tokenizeResultDelete(result); });
  std::int64_t count = 0;
  check(native, native.tokenizeResultGetNumTokens(result, &count), "tokenize_result_get_num_tokens");
  return count;
}

std::shared_ptr<LiteRTSession> LiteRTEngine::makeSession(const LiteRTSampling& sampling,
                                                         std::int64_t maxOutputTokens) {
  // Range checks first: nothing native exists yet when one refuses.
  const std::int32_t outputLimit = checkedInt32(maxOutputTokens, "set_max_output_tokens", "maxOutputTokens");
  const bool greedy = sampling.temperature <= 0;
  const std::int32_t topK =
      greedy ? 1 : checkedInt32(std::max<std::int64_t>(sampling.topK, 1), "set_top_k", "topK");
  const std::int32_t seed = checkedInt32(sampling.seed, "set_seed", "seed");
  const float temperature = greedy ? 0.0f : static_cast<float>(sampling.temperature);
  const float topP = static_cast<float>(sampling.topP);

  NativeRuntime& native = *runtime_;
  Handle config = 0;
  check(native, native.sessionConfigCreate(&config), "session_config_create");
  Handle params = 0;
  ScopeExit cleanup([&] {
    if (params != 0) native.samplerParamsDelete(params);
    if (config != 0) native.sessionConfigDelete(config);
  });
  check(native, native.sessionConfigSetApplyPromptTemplate(config, false), "set_apply_prompt_template");
  check(native, native.sessionConfigSetMaxOutputTokens(config, outputLimit), "set_max_output_tokens");
  check(native, native.samplerParamsCreate(2, &params), "sampler_params_create");
  check(native, native.samplerParamsSetTopK(params, topK), "set_top_k");
  check(native, native.samplerParamsSetTopP(params, topP), "set_top_p");
  check(native, native.samplerParamsSetTemperature(params, temperature), "set_temperature");
  check(native, native.samplerParamsSetSeed(params, seed), "set_seed");
  check(native, native.sessionConfigSetSamplerParams(config, params), "set_sampler_params");

  Handle session = 0;
  check(native, native.engineCreateSession(handle_, config, &session), "engine_create_session");
  if (session == 0) throw LiteRTFailure("engine_create_session", 0, "no session");
  ScopeExit dropSession([&] { native.sessionDelete(session); });
  auto made = std::shared_ptr<LiteRTSession>(new LiteRTSession(shared_from_this(), session));
  dropSession.release();
  return made;
}

}  // namespace tessary::litert
