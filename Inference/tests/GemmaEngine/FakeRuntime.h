// A scripted native runtime for the engine's tests. Tokens are code points,
// except that each merged pair ("\n~", "\r\n") is one token, so a prompt split
// inside a pair changes the count. Decodes play scripts on threads of their
// own; every call is counted, the prefilled text of every session is kept, and
// uses of deleted objects are recorded as violations.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LiteRTRuntime/Binding/NativeRuntime.h"

namespace tessary::inference::testing {

struct DecodeScript {
  DecodeScript() = default;
  explicit DecodeScript(std::vector<std::string> pieces, std::optional<std::string> error = std::nullopt)
      : pieces(std::move(pieces)), error(std::move(error)) {}

  std::vector<std::string> pieces = {"Hello", " world"};
  std::optional<std::string> error;       // an error chunk after the pieces instead of the final chunk
  std::optional<std::size_t> holdBefore;  // waits before this piece until released or cancelled
  litert::Status startStatus = 0;
};

class FakeRuntime final : public litert::NativeRuntime {
 public:
  using Handle = litert::Handle;
  using Status = litert::Status;

  struct SessionInfo {
    Handle engine = 0;
    std::string text;  // everything prefilled, clones included
    double temperature = 0;
    std::int32_t topK = 0;
    std::int32_t maxOutputTokens = 0;
    bool cancelled = false;
  };

  ~FakeRuntime() override { joinDecodes(); }

  static std::int64_t countTokens(const std::string& text);

  // --- Scripting -------------------------------------------------------------
  void queueDecode(DecodeScript script);
  void releaseDecodes();  // lets held decodes go on
  void holdEngineCreation();
  void releaseEngineCreation();
  void failNextEngineCreates(int count, Status status = 13);
  void failTokenizeOf(std::string substring);  // tokenize fails for texts containing it

  // --- Inspection ------------------------------------------------------------
  int count(const std::string& call) const;
  std::vector<std::int32_t> engineContextSizes() const;  // per created engine
  std::vector<std::string> engineModelPaths() const;
  std::vector<std::string> engineCacheDirectories() const;
  std::vector<std::string> decodedPrompts() const;   // session text at each decode start
  std::vector<SessionInfo> decodedSessions() const;  // session state at each decode start
  std::vector<std::string> violations() const;
  std::set<std::thread::id> callThreads() const;  // of every call but cancel and engine deletion
  int liveSessions() const;
  int piecesSent() const;
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
  bool waitForDecodes(int started, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void joinDecodes();

  // --- NativeRuntime ---------------------------------------------------------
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
  void sessionCancelProcess(Handle session) override;
  void sessionDelete(Handle session) override;
  Status sessionRunDecodeAsync(Handle session, litert::NativeChunkCallback callback, void* userData) override;
  std::optional<std::string> lastErrorMessage() override;

 private:
  struct Settings {
    std::string modelPath;
    std::int32_t maxNumTokens = 0;
    std::string cacheDir;
  };
  struct Config {
    std::int32_t maxOutputTokens = 0;
    Handle sampler = 0;
  };
  struct Sampler {
    double temperature = 0;
    std::int32_t topK = 0;
  };

  Handle newHandle() { return ++nextHandle_; }
  void noteCall(const std::string& name, bool onCallingThread = true);
  void violation(const std::string& what);
  void play(Handle session, DecodeScript script, litert::NativeChunkCallback callback, void* userData);

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  Handle nextHandle_ = 0;
  std::map<std::string, int> counts_;
  std::set<std::thread::id> threads_;
  std::vector<std::string> violations_;

  std::map<Handle, Settings> settings_;
  std::set<Handle> engines_;
  std::vector<Settings> createdEngines_;
  std::map<Handle, std::int64_t> tokenizeResults_;
  std::map<Handle, Config> configs_;
  std::map<Handle, Sampler> samplers_;
  std::map<Handle, SessionInfo> sessions_;
  std::map<Handle, std::string> inputs_;
  std::set<Handle> decoding_;

  std::deque<DecodeScript> scripts_;
  bool decodesReleased_ = false;
  bool holdEngineCreation_ = false;
  int engineCreatesToFail_ = 0;
  Status engineCreateFailure_ = 0;
  std::vector<std::string> tokenizeFailures_;
  std::vector<std::string> decodedPrompts_;
  std::vector<SessionInfo> decodedSessions_;
  int piecesSent_ = 0;
  std::vector<std::thread> decodes_;
};

}  // namespace tessary::inference::testing
