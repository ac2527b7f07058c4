#include "LiteRTRuntime/Gemma/GemmaNativeRuntime.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "LiteRTRuntime/Gemma/GemmaModelLoad.h"
#include "LiteRTRuntime/Gemma/GemmaSession.h"
#include "LiteRTRuntime/Gemma/SerialWorker.h"

namespace tessary::litert {

std::shared_ptr<NativeRuntime> makeGemmaNativeRuntime() {
  return std::make_shared<gemma::GemmaNativeRuntime>();
}

namespace gemma {

namespace {

// Accepted for the interface's sake; this runtime has no backend choice,
// compiled-cache folder, activation precision or drafter.
struct EngineSettings {
  std::string modelPath;
  std::int32_t maxNumTokens = 0;
};
struct DrafterConfig {
  int mode = 1;
};
struct Engine {
  std::shared_ptr<const LoadedGemma> model;
};
struct TokenizeResult {
  std::int64_t count = 0;
};
struct SamplerParams {
  SamplingValues values;
};
struct SessionConfig {
  std::int32_t maxOutputTokens = 0;
  SamplingValues sampling;
};
struct InputData {
  int kind = 0;
  std::string bytes;
};

template <class T>
using Table = std::map<Handle, std::shared_ptr<T>>;

}  // namespace

struct GemmaNativeRuntime::State {
  // Guards the tables and the handle counter; never held while the model runs.
  std::mutex tables;
  Handle lastHandle = 0;
  Table<EngineSettings> settings;
  Table<DrafterConfig> drafters;
  Table<Engine> engines;
  Table<TokenizeResult> tokenizeResults;
  Table<SamplerParams> samplers;
  Table<SessionConfig> sessionConfigs;
  Table<InputData> inputs;
  Table<GemmaSession> sessions;

  std::mutex errors;
  std::map<std::thread::id, std::string> lastErrors;

  // Last, so that it is destroyed first and runs what is queued while the
  // tables still exist.
  SerialWorker worker;

  template <class T>
  Handle add(Table<T>& table, std::shared_ptr<T> object) {
    std::lock_guard lock(tables);
    const Handle handle = ++lastHandle;
    table.emplace(handle, std::move(object));
    return handle;
  }

  template <class T>
  std::shared_ptr<T> find(Table<T>& table, Handle handle, const char* kind) {
    std::lock_guard lock(tables);
    auto found = table.find(handle);
    if (found == table.end())
      throw CallFailure{kNotFound, std::string("no ") + kind + " " + std::to_string(handle)};
    return found->second;
  }

  template <class T>
  void remove(Table<T>& table, Handle handle) {
    std::shared_ptr<T> object;  // freed outside the lock
    {
      std::lock_guard lock(tables);
      auto found = table.find(handle);
      if (found == table.end()) return;
      object = std::move(found->second);
      table.erase(found);
    }
  }

  template <class T>
  void removeLater(Table<T>& table, Handle handle) {
    worker.post([this, &table, handle] { remove(table, handle); });
  }

  // Runs `body` on the worker; a failure becomes the status and this
  // thread's last error message.
  Status call(const std::function<void()>& body) {
    Status status = kOk;
    std::string message;
    worker.run([&] {
      try {
        body();
      } catch (const CallFailure& failure) {
        status = failure.code;
        message = failure.message;
      } catch (const TessaryError& error) {
        status = error.kind() == TessaryError::Case::notFound ? kNotFound : kInvalidArgument;
        message = error.description();
      } catch (const std::filesystem::filesystem_error& error) {
        status = kNotFound;
        message = error.what();
      } catch (const std::exception& error) {
        status = kInternal;
        message = error.what();
      }
    });
    if (status != kOk) {
      std::lock_guard lock(errors);
      lastErrors[std::this_thread::get_id()] = message;
    }
    return status;
  }

  void decodeStep(const std::shared_ptr<GemmaSession>& session, Handle handle) {
    if (session->decodeStep()) {
      worker.post([this, session, handle] { decodeStep(session, handle); });
    } else if (session->deleteWhenDecodeEnds) {
      remove(sessions, handle);
    }
  }
};

GemmaNativeRuntime::GemmaNativeRuntime() : state_(std::make_unique<State>()) {}

GemmaNativeRuntime::~GemmaNativeRuntime() {
  // Running decodes stop at their next token, so the worker drains quickly.
  std::lock_guard lock(state_->tables);
  for (auto& [handle, session] : state_->sessions) session->cancelRequested = true;
}

void GemmaNativeRuntime::setMinLogLevel(int) {}

Status GemmaNativeRuntime::engineSettingsCreate(const std::string& modelPath, const std::string&,
                                                Handle* settings) {
  return state_->call([&] {
    auto made = std::make_shared<EngineSettings>();
    made->modelPath = modelPath;
    *settings = state_->add(state_->settings, made);
  });
}

Status GemmaNativeRuntime::engineSettingsSetMaxNumTokens(Handle settings, std::int32_t tokens) {
  return state_->call([&] {
    if (tokens <= 0) throw CallFailure{kInvalidArgument, "the context size must be positive"};
    state_->find(state_->settings, settings, "engine settings")->maxNumTokens = tokens;
  });
}

Status GemmaNativeRuntime::engineSettingsSetCacheDir(Handle settings, const std::string&) {
  return state_->call([&] { state_->find(state_->settings, settings, "engine settings"); });
}

Status GemmaNativeRuntime::engineSettingsSetActivationDataType(Handle settings, int type) {
  return state_->call([&] {
    state_->find(state_->settings, settings, "engine settings");
    if (type != 0 && type != 1) throw CallFailure{kInvalidArgument, "unknown activation type"};
  });
}

Status GemmaNativeRuntime::speculativeDecodingConfigCreate(Handle* config) {
  return state_->call([&] { *config = state_->add(state_->drafters, std::make_shared<DrafterConfig>()); });
}

Status GemmaNativeRuntime::speculativeDecodingConfigSetMode(Handle config, int mode) {
  return state_->call([&] {
    if (mode < 0 || mode > 2) throw CallFailure{kInvalidArgument, "unknown speculative decoding mode"};
    state_->find(state_->drafters, config, "speculative decoding config")->mode = mode;
  });
}

Status GemmaNativeRuntime::engineSettingsSetSpeculativeDecodingConfig(Handle settings, Handle config) {
  return state_->call([&] {
    state_->find(state_->settings, settings, "engine settings");
    state_->find(state_->drafters, config, "speculative decoding config");
  });
}

Status GemmaNativeRuntime::engineCreate(Handle settings, Handle* engine) {
  return state_->call([&] {
    auto found = state_->find(state_->settings, settings, "engine settings");
    auto made = std::make_shared<Engine>();
    made->model = loadGemmaFolder(found->modelPath, found->maxNumTokens);
    *engine = state_->add(state_->engines, made);
  });
}

void GemmaNativeRuntime::speculativeDecodingConfigDelete(Handle config) {
  state_->removeLater(state_->drafters, config);
}
void GemmaNativeRuntime::engineSettingsDelete(Handle settings) {
  state_->removeLater(state_->settings, settings);
}
// Sessions hold the model, so an engine deleted under them stays loaded until they go.
void GemmaNativeRuntime::engineDelete(Handle engine) {
  state_->removeLater(state_->engines, engine);
}

Status GemmaNativeRuntime::engineTokenize(Handle engine, const std::string& text, Handle* result) {
  return state_->call([&] {
    auto found = state_->find(state_->engines, engine, "engine");
    auto made = std::make_shared<TokenizeResult>();
    made->count = static_cast<std::int64_t>(found->model->loaded.tokenizer->encode(text, false).size());
    *result = state_->add(state_->tokenizeResults, made);
  });
}

Status GemmaNativeRuntime::tokenizeResultGetNumTokens(Handle result, std::int64_t* count) {
  return state_->call(
      [&] { *count = state_->find(state_->tokenizeResults, result, "tokenize result")->count; });
}

void GemmaNativeRuntime::tokenizeResultDelete(Handle result) {
  state_->removeLater(state_->tokenizeResults, result);
}

Status GemmaNativeRuntime::sessionConfigCreate(Handle* config) {
  return state_->call(
      [&] { *config = state_->add(state_->sessionConfigs, std::make_shared<SessionConfig>()); });
}

// The callers send text already in turn markup; there is no template to apply.
Status GemmaNativeRuntime::sessionConfigSetApplyPromptTemplate(Handle config, bool) {
  return state_->call([&] { state_->find(state_->sessionConfigs, config, "session config"); });
}

Status GemmaNativeRuntime::sessionConfigSetMaxOutputTokens(Handle config, std::int32_t tokens) {
  return state_->call([&] {
    if (tokens <= 0) throw CallFailure{kInvalidArgument, "the output limit must be positive"};
    state_->find(state_->sessionConfigs, config, "session config")->maxOutputTokens = tokens;
  });
}

// Every sampler kind reads the same values: top-k, top-p, temperature, seed.
Status GemmaNativeRuntime::samplerParamsCreate(int, Handle* params) {
  return state_->call([&] { *params = state_->add(state_->samplers, std::make_shared<SamplerParams>()); });
}

Status GemmaNativeRuntime::samplerParamsSetTopK(Handle params, std::int32_t topK) {
  return state_->call([&] { state_->find(state_->samplers, params, "sampler params")->values.topK = topK; });
}

Status GemmaNativeRuntime::samplerParamsSetTopP(Handle params, float topP) {
  return state_->call([&] { state_->find(state_->samplers, params, "sampler params")->values.topP = topP; });
}

Status GemmaNativeRuntime::samplerParamsSetTemperature(Handle params, float temperature) {
  return state_->call([&] {
    if (temperature < 0) throw CallFailure{kInvalidArgument, "the temperature must not be negative"};
    state_->find(state_->samplers, params, "sampler params")->values.temperature = temperature;
  });
}

Status GemmaNativeRuntime::samplerParamsSetSeed(Handle params, std::int32_t seed) {
  return state_->call([&] { state_->find(state_->samplers, params, "sampler params")->values.seed = seed; });
}

Status GemmaNativeRuntime::sessionConfigSetSamplerParams(Handle config, Handle params) {
  return state_->call([&] {
    auto sampler = state_->find(state_->samplers, params, "sampler params");
    state_->find(state_->sessionConfigs, config, "session config")->sampling = sampler->values;
  });
}

Status GemmaNativeRuntime::engineCreateSession(Handle engine, Handle config, Handle* session) {
  return state_->call([&] {
    auto found = state_->find(state_->engines, engine, "engine");
    auto settings = state_->find(state_->sessionConfigs, config, "session config");
    auto made = std::make_shared<GemmaSession>(found->model, settings->sampling, settings->maxOutputTokens);
    *session = state_->add(state_->sessions, made);
  });
}

void GemmaNativeRuntime::samplerParamsDelete(Handle params) {
  state_->removeLater(state_->samplers, params);
}
void GemmaNativeRuntime::sessionConfigDelete(Handle config) {
  state_->removeLater(state_->sessionConfigs, config);
}

Status GemmaNativeRuntime::inputDataCreate(int kind, const void* bytes, std::size_t size, Handle* input) {
  return state_->call([&] {
    if (kind != 0) throw CallFailure{kInvalidArgument, "only text input is supported"};
    auto made = std::make_shared<InputData>();
    made->kind = kind;
    if (size > 0) made->bytes.assign(static_cast<const char*>(bytes), size);
    *input = state_->add(state_->inputs, made);
  });
}

Status GemmaNativeRuntime::sessionRunPrefill(Handle session, const Handle* inputs, std::size_t count) {
  return state_->call([&] {
    auto found = state_->find(state_->sessions, session, "session");
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += state_->find(state_->inputs, inputs[i], "input")->bytes;
    found->prefill(text);
  });
}

void GemmaNativeRuntime::inputDataDelete(Handle input) {
  state_->removeLater(state_->inputs, input);
}

Status GemmaNativeRuntime::sessionClone(Handle session, Handle* clone) {
  return state_->call([&] {
    auto found = state_->find(state_->sessions, session, "session");
    *clone = state_->add(state_->sessions, found->clone());
  });
}

Status GemmaNativeRuntime::sessionSaveCheckpoint(Handle session, const std::string& name) {
  return state_->call([&] { state_->find(state_->sessions, session, "session")->saveCheckpoint(name); });
}

Status GemmaNativeRuntime::sessionRewindToCheckpoint(Handle session, const std::string& name) {
  return state_->call([&] { state_->find(state_->sessions, session, "session")->rewind(name); });
}

void GemmaNativeRuntime::sessionCancelProcess(Handle session) {
  std::lock_guard lock(state_->tables);
  auto found = state_->sessions.find(session);
  if (found != state_->sessions.end()) found->second->cancelRequested = true;
}

void GemmaNativeRuntime::sessionDelete(Handle session) {
  State* state = state_.get();
  state->worker.post([state, session] {
    std::shared_ptr<GemmaSession> found;
    {
      std::lock_guard lock(state->tables);
      auto entry = state->sessions.find(session);
      if (entry == state->sessions.end()) return;
      found = entry->second;
    }
    if (found->isDecoding()) {
      // Nobody can read the rest of this decode: stop it, and free the
      // session once it has reported its end.
      found->cancelRequested = true;
      found->deleteWhenDecodeEnds = true;
      return;
    }
    state->remove(state->sessions, session);
  });
}

Status GemmaNativeRuntime::sessionRunDecodeAsync(Handle session, NativeChunkCallback callback,
                                                 void* userData) {
  return state_->call([&] {
    auto found = state_->find(state_->sessions, session, "session");
    found->startDecode(callback, userData);
    State* state = state_.get();
    state->worker.post([state, found, session] { state->decodeStep(found, session); });
  });
}

std::optional<std::string> GemmaNativeRuntime::lastErrorMessage() {
  std::lock_guard lock(state_->errors);
  auto found = state_->lastErrors.find(std::this_thread::get_id());
  if (found == state_->lastErrors.end()) return std::nullopt;
  return found->second;
}

void GemmaNativeRuntime::settle() {
  for (bool decoding = true; decoding;) {
    state_->worker.run([&] {
      std::lock_guard lock(state_->tables);
      decoding = false;
      for (const auto& [handle, session] : state_->sessions) decoding = decoding || session->isDecoding();
    });
  }
}

std::size_t GemmaNativeRuntime::liveObjectCount() {
  settle();
  std::lock_guard lock(state_->tables);
  return state_->settings.size() + state_->drafters.size() + state_->engines.size() +
         state_->tokenizeResults.size() + state_->samplers.size() + state_->sessionConfigs.size() +
         state_->inputs.size() + state_->sessions.size();
}

std::size_t GemmaNativeRuntime::liveSessionCount() {
  settle();
  std::lock_guard lock(state_->tables);
  return state_->sessions.size();
}

}  // namespace gemma
}  // namespace tessary::litert
