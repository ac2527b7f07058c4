// The native runtime on Linux, served by our Gemma 4 model. `modelPath` names
// a model folder (config.json, *.safetensors, tokenizer.json or
// tokenizer.model); a ".litertlm" bundle cannot be read here. Every call runs
// on one worker thread, so the model never sees two calls at once; only
// `sessionCancelProcess` (and `lastErrorMessage`) answer on the caller's
// thread. The backend name, cache folder, activation type and speculative
// decoding settings are accepted and have no effect: the model runs on the
// CPU in the precision of its weights.
#pragma once

#include <cstddef>
#include <memory>

#include "LiteRTRuntime/Binding/NativeRuntime.h"

namespace tessary::litert {

std::shared_ptr<NativeRuntime> makeGemmaNativeRuntime();

namespace gemma {

class GemmaNativeRuntime final : public NativeRuntime {
 public:
  GemmaNativeRuntime();
  ~GemmaNativeRuntime() override;

  void setMinLogLevel(int level) override;

  Status engineSettingsCreate(const std::string& modelPath, const std::string& backend,
                              Handle* settings) override;
  Status engineSettingsSetMaxNumTokens(Handle settings, std::int32_t tokens) override;
  Status engineSettingsSetCacheDir(Handle settings, const std::string& folder) override;
  Status engineSettingsSetActivationDataType(Handle settings, int type) override;
  Status speculativeDecodingConfigCreate(Handle* config) override;
  Status speculativeDecodingConfigSetMode(Handle config, int mode) override;
  Status engineSettingsSetSpeculativeDecodingConfig(Handle settings, Handle config) override;
  Status engineCreate(Handle settings, Handle* engine) override;
  void speculativeDecodingConfigDelete(Handle config) override;
  void engineSettingsDelete(Handle settings) override;
  void engineDelete(Handle engine) override;

  Status engineTokenize(Handle engine, const std::string& text, Handle* result) override;
  Status tokenizeResultGetNumTokens(Handle result, std::int64_t* count) override;
  void tokenizeResultDelete(Handle result) override;

  Status sessionConfigCreate(Handle* config) override;
  Status sessionConfigSetApplyPromptTemplate(Handle config, bool apply) override;
  Status sessionConfigSetMaxOutputTokens(Handle config, std::int32_t tokens) override;
  Status samplerParamsCreate(int kind, Handle* params) override;
  Status samplerParamsSetTopK(Handle params, std::int32_t topK) override;
  Status samplerParamsSetTopP(Handle params, float topP) override;
  Status samplerParamsSetTemperature(Handle params, float temperature) override;
  Status samplerParamsSetSeed(Handle params, std::int32_t seed) override;
  Status sessionConfigSetSamplerParams(Handle config, Handle params) override;
  Status engineCreateSession(Handle engine, Handle config, Handle* session) override;
  void samplerParamsDelete(Handle params) override;
  void sessionConfigDelete(Handle config) override;

  Status inputDataCreate(int kind, const void* bytes, std::size_t size, Handle* input) override;
  Status sessionRunPrefill(Handle session, const Handle* inputs, std::size_t count) override;
  void inputDataDelete(Handle input) override;
  Status sessionClone(Handle session, Handle* clone) override;
  Status sessionSaveCheckpoint(Handle session, const std::string& name) override;
  Status sessionRewindToCheckpoint(Handle session, const std::string& name) override;
  // Sticky: a running prefill or decode stops at its next token, and the
  // session refuses further processing.
  void sessionCancelProcess(Handle session) override;
  // Deleting a session whose decode is still running cancels that decode and
  // frees the session once it has ended; the call itself never waits.
  void sessionDelete(Handle session) override;
  Status sessionRunDecodeAsync(Handle session, NativeChunkCallback callback, void* userData) override;

  std::optional<std::string> lastErrorMessage() override;

  // Diagnostics for tests: native objects of every kind not yet freed, once
  // the queued jobs and every running decode have finished.
  std::size_t liveObjectCount();
  std::size_t liveSessionCount();

 private:
  void settle();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gemma
}  // namespace tessary::litert
