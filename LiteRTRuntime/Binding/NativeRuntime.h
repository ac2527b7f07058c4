// The native language-model runtime the binding drives, as a C-style set of
// calls over opaque handles: every call returns a status (0 is success) and
// hands results back through out-parameters; deleters and cancel return
// nothing. Keeping this seam lets the binding's rules (ownership, error
// naming, decode streams) be tested against a scripted runtime, and lets the
// Linux build serve it with our own Gemma 4 model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessary::litert {

using Status = std::uint32_t;
using Handle = std::uint64_t;  // 0 is "no object"

// One chunk of an asynchronous decode, as the runtime reports it.
struct NativeChunk {
  std::optional<std::string> error;  // present: the chunk reports an error
  std::optional<std::string> text;   // the chunk's new text; may be absent or empty
  bool isFinal = false;              // the last chunk of this decode
};

// Called once per chunk, on a thread of the runtime, until a final chunk or
// an error chunk.
using NativeChunkCallback = void (*)(void* userData, const NativeChunk& chunk);

class NativeRuntime {
 public:
  virtual ~NativeRuntime() = default;

  virtual void setMinLogLevel(int level) = 0;

  // Engine settings and construction.
  virtual Status engineSettingsCreate(const std::string& modelPath, const std::string& backend,
                                      Handle* settings) = 0;
  virtual Status engineSettingsSetMaxNumTokens(Handle settings, std::int32_t tokens) = 0;
  virtual Status engineSettingsSetCacheDir(Handle settings, const std::string& folder) = 0;
  virtual Status engineSettingsSetActivationDataType(Handle settings, int type) = 0;  // 0 f32, 1 f16
  virtual Status speculativeDecodingConfigCreate(Handle* config) = 0;
  virtual Status speculativeDecodingConfigSetMode(Handle config, int mode) = 0;  // 0 off, 1 on, 2 adaptive
  virtual Status engineSettingsSetSpeculativeDecodingConfig(Handle settings, Handle config) = 0;
  virtual Status engineCreate(Handle settings, Handle* engine) = 0;
  virtual void speculativeDecodingConfigDelete(Handle config) = 0;
  virtual void engineSettingsDelete(Handle settings) = 0;
  virtual void engineDelete(Handle engine) = 0;

  // Tokenising.
  virtual Status engineTokenize(Handle engine, const std::string& text, Handle* result) = 0;
  virtual Status tokenizeResultGetNumTokens(Handle result, std::int64_t* count) = 0;
  virtual void tokenizeResultDelete(Handle result) = 0;

  // Sessions.
  virtual Status sessionConfigCreate(Handle* config) = 0;
  virtual Status sessionConfigSetApplyPromptTemplate(Handle config, bool apply) = 0;
  virtual Status sessionConfigSetMaxOutputTokens(Handle config, std::int32_t tokens) = 0;
  virtual Status samplerParamsCreate(int kind, Handle* params) = 0;
  virtual Status samplerParamsSetTopK(Handle params, std::int32_t topK) = 0;
  virtual Status samplerParamsSetTopP(Handle params, float topP) = 0;
  virtual Status samplerParamsSetTemperature(Handle params, float temperature) = 0;
  virtual Status samplerParamsSetSeed(Handle params, std::int32_t seed) = 0;
  virtual Status sessionConfigSetSamplerParams(Handle config, Handle params) = 0;
  virtual Status engineCreateSession(Handle engine, Handle config, Handle* session) = 0;
  virtual void samplerParamsDelete(Handle params) = 0;
  virtual void sessionConfigDelete(Handle config) = 0;

  // Input and processing.
  virtual Status inputDataCreate(int kind, const void* bytes, std::size_t size, Handle* input) = 0;  // 0 text
  virtual Status sessionRunPrefill(Handle session, const Handle* inputs, std::size_t count) = 0;
  virtual void inputDataDelete(Handle input) = 0;
  virtual Status sessionClone(Handle session, Handle* clone) = 0;
  virtual Status sessionSaveCheckpoint(Handle session, const std::string& name) = 0;
  virtual Status sessionRewindToCheckpoint(Handle session, const std::string& name) = 0;
  // Asks a running prefill or decode to stop soon; a stopped decode reports
  // an error chunk whose text mentions cancellation.
  virtual void sessionCancelProcess(Handle session) = 0;
  virtual void sessionDelete(Handle session) = 0;
  // Returns at once; `callback` then receives every chunk.
  virtual Status sessionRunDecodeAsync(Handle session, NativeChunkCallback callback, void* userData) = 0;

  // The message of the last failed call on this thread, if any.
  virtual std::optional<std::string> lastErrorMessage() = 0;
};

}  // namespace tessary::litert
