// A scripted native runtime for the binding's tests: it logs every call,
// fails the calls a test names, hands out handles it tracks as live until
// deleted, and lets the test play decode chunks into the registered callback.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::litert::testing {

inline LiteRTEngineOptions engineOptions(std::string modelPath, std::int64_t maxNumTokens) {
  LiteRTEngineOptions options;
  options.modelPath = std::move(modelPath);
  options.maxNumTokens = maxNumTokens;
  return options;
}

class ScriptedRuntime : public NativeRuntime {
 public:
  // Calls named here return this status; the last error message is `failMessage`.
  std::map<std::string, Status> failures;
  std::optional<std::string> failMessage;
  // Creating calls named here succeed but hand back no object.
  std::set<std::string> nullResults;
  std::int64_t tokenCountToReport = 7;

  // What the binding passed.
  std::optional<int> logLevel;
  std::string modelPath, backend, cacheDir;
  std::int32_t maxNumTokens = -1, maxOutputTokens = -1, topK = -1, seed = -1;
  float topP = -1, temperature = -1;
  int activation = -1, drafterMode = -1, samplerKind = -1;
  std::optional<bool> applyPromptTemplate;
  std::string prefilledText;
  std::size_t prefillInputCount = 0;
  std::string checkpointName;
  Handle lastDecoded = 0;

  std::vector<std::string> calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  int count(const std::string& call) const {
    std::lock_guard guard(mutex_);
    int n = 0;
    for (const auto& c : calls_) n += c == call;
    return n;
  }
  // Native objects made and not yet deleted, of any kind.
  std::size_t liveObjects() const {
    std::lock_guard guard(mutex_);
    return live_.size();
  }
  std::size_t liveSessions() const {
    std::lock_guard guard(mutex_);
    std::size_t n = 0;
    for (const auto& [handle, kind] : live_) n += kind == "session";
    return n;
  }
  std::vector<std::thread::id> sessionDeleteThreads() const {
    std::lock_guard guard(mutex_);
    return sessionDeleteThreads_;
  }
  // Waits (generously, on the condition) until no session is live.
  bool waitForNoSessions(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& [handle, kind] : live_)
        if (kind == "session") return false;
      return true;
    });
  }

  // Plays one chunk into the decode registered for `session`.
  void emit(Handle session, NativeChunk chunk) {
    NativeChunkCallback callback = nullptr;
    void* userData = nullptr;
    {
      std::lock_guard guard(mutex_);
      auto found = decodes_.find(session);
      if (found == decodes_.end()) return;
      callback = found->second.first;
      userData = found->second.second;
    }
    callback(userData, chunk);
  }
  void emitText(std::string text, bool isFinal = false) {
    emit(lastDecoded, NativeChunk{std::nullopt, std::move(text), isFinal});
  }
  void emitError(std::string error) { emit(lastDecoded, NativeChunk{std::move(error), {}, false}); }

  // NativeRuntime.
  void setMinLogLevel(int level) override {
    log("setMinLogLevel");
    logLevel = level;
  }
  Status engineSettingsCreate(const std::string& path, const std::string& backendName, Handle* out) override {
    modelPath = path;
    backend = backendName;
    return make("engineSettingsCreate", "settings", out);
  }
  Status engineSettingsSetMaxNumTokens(Handle, std::int32_t tokens) override {
    maxNumTokens = tokens;
    return step("engineSettingsSetMaxNumTokens");
  }
  Status engineSettingsSetCacheDir(Handle, const std::string& folder) override {
    cacheDir = folder;
    return step("engineSettingsSetCacheDir");
  }
  Status engineSettingsSetActivationDataType(Handle, int type) override {
    activation = type;
    return step("engineSettingsSetActivationDataType");
  }
  Status speculativeDecodingConfigCreate(Handle* out) override {
    return make("speculativeDecodingConfigCreate", "drafterConfig", out);
  }
  Status speculativeDecodingConfigSetMode(Handle, int mode) override {
    drafterMode = mode;
    return step("speculativeDecodingConfigSetMode");
  }
  Status engineSettingsSetSpeculativeDecodingConfig(Handle, Handle) override {
    return step("engineSettingsSetSpeculativeDecodingConfig");
  }
  Status engineCreate(Handle, Handle* out) override { return make("engineCreate", "engine", out); }
  void speculativeDecodingConfigDelete(Handle config) override {
    drop("speculativeDecodingConfigDelete", config);
  }
  void engineSettingsDelete(Handle settings) override { drop("engineSettingsDelete", settings); }
  void engineDelete(Handle engine) override { drop("engineDelete", engine); }

  Status engineTokenize(Handle, const std::string&, Handle* out) override {
    return make("engineTokenize", "tokens", out);
  }
  Status tokenizeResultGetNumTokens(Handle, std::int64_t* count) override {
    *count = tokenCountToReport;
    return step("tokenizeResultGetNumTokens");
  }
  void tokenizeResultDelete(Handle result) override { drop("tokenizeResultDelete", result); }

  Status sessionConfigCreate(Handle* out) override {
    return make("sessionConfigCreate", "sessionConfig", out);
  }
  Status sessionConfigSetApplyPromptTemplate(Handle, bool apply) override {
    applyPromptTemplate = apply;
    return step("sessionConfigSetApplyPromptTemplate");
  }
  Status sessionConfigSetMaxOutputTokens(Handle, std::int32_t tokens) override {
    maxOutputTokens = tokens;
    return step("sessionConfigSetMaxOutputTokens");
  }
  Status samplerParamsCreate(int kind, Handle* out) override {
    samplerKind = kind;
    return make("samplerParamsCreate", "sampler", out);
  }
  Status samplerParamsSetTopK(Handle, std::int32_t value) override {
    topK = value;
    return step("samplerParamsSetTopK");
  }
  Status samplerParamsSetTopP(Handle, float value) override {
    topP = value;
    return step("samplerParamsSetTopP");
  }
  Status samplerParamsSetTemperature(Handle, float value) override {
    temperature = value;
    return step("samplerParamsSetTemperature");
  }
  Status samplerParamsSetSeed(Handle, std::int32_t value) override {
    seed = value;
    return step("samplerParamsSetSeed");
  }
  Status sessionConfigSetSamplerParams(Handle, Handle) override {
    return step("sessionConfigSetSamplerParams");
  }
  Status engineCreateSession(Handle, Handle, Handle* out) override {
    return make("engineCreateSession", "session", out);
  }
  void samplerParamsDelete(Handle params) override { drop("samplerParamsDelete", params); }
  void sessionConfigDelete(Handle config) override { drop("sessionConfigDelete", config); }

  Status inputDataCreate(int, const void* bytes, std::size_t size, Handle* out) override {
    pendingInput_.assign(static_cast<const char*>(bytes), size);
    return make("inputDataCreate", "input", out);
  }
  Status sessionRunPrefill(Handle, const Handle*, std::size_t count) override {
    prefillInputCount = count;
    Status status = step("sessionRunPrefill");
    if (status == 0) prefilledText += pendingInput_;
    return status;
  }
  void inputDataDelete(Handle input) override { drop("inputDataDelete", input); }
  Status sessionClone(Handle, Handle* out) override { return make("sessionClone", "session", out); }
  Status sessionSaveCheckpoint(Handle, const std::string& name) override {
    checkpointName = name;
    return step("sessionSaveCheckpoint");
  }
  Status sessionRewindToCheckpoint(Handle, const std::string& name) override {
    checkpointName = name;
    return step("sessionRewindToCheckpoint");
  }
  void sessionCancelProcess(Handle) override { log("sessionCancelProcess"); }
  void sessionDelete(Handle session) override {
    {
      std::lock_guard guard(mutex_);
      sessionDeleteThreads_.push_back(std::this_thread::get_id());
      decodes_.erase(session);
    }
    drop("sessionDelete", session);
  }
  Status sessionRunDecodeAsync(Handle session, NativeChunkCallback callback, void* userData) override {
    Status status = step("sessionRunDecodeAsync");
    if (status == 0) {
      std::lock_guard guard(mutex_);
      decodes_[session] = {callback, userData};
      lastDecoded = session;
    }
    return status;
  }
  std::optional<std::string> lastErrorMessage() override { return lastError_; }

 private:
  void log(const std::string& call) {
    std::lock_guard guard(mutex_);
    calls_.push_back(call);
  }
  Status step(const std::string& call) {
    log(call);
    auto found = failures.find(call);
    if (found == failures.end()) {
      lastError_.reset();
      return 0;
    }
    lastError_ = failMessage;
    return found->second;
  }
  Status make(const std::string& call, const std::string& kind, Handle* out) {
    Status status = step(call);
    *out = 0;
    if (status != 0 || nullResults.count(call)) return status;
    std::lock_guard guard(mutex_);
    *out = ++lastHandle_;
    live_[*out] = kind;
    return 0;
  }
  void drop(const std::string& call, Handle handle) {
    {
      std::lock_guard guard(mutex_);
      calls_.push_back(call);
      live_.erase(handle);
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::map<Handle, std::string> live_;
  std::map<Handle, std::pair<NativeChunkCallback, void*>> decodes_;
  std::vector<std::thread::id> sessionDeleteThreads_;
  std::optional<std::string> lastError_;
  std::string pendingInput_;
  Handle lastHandle_ = 0;
};

}  // namespace tessary::litert::testing
