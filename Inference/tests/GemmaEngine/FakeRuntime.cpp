#include "FakeRuntime.h"

#include <utility>

namespace tessary::inference::testing {

using litert::Handle;
using litert::NativeChunk;
using litert::Status;

std::int64_t FakeRuntime::countTokens(const std::string& text) {
  std::int64_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  for (const char* pair : {"\n~", "\r\n"}) {
    for (auto at = text.find(pair); at != std::string::npos; at = text.find(pair, at + 2)) --count;
  }
  return count;
}

// --- Scripting ---------------------------------------------------------------

void FakeRuntime::queueDecode(DecodeScript script) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(script));
}

void FakeRuntime::releaseDecodes() {
  std::lock_guard lock(mutex_);
  decodesReleased_ = true;
  changed_.notify_all();
}

void FakeRuntime::holdEngineCreation() {
  std::lock_guard lock(mutex_);
  holdEngineCreation_ = true;
}

void FakeRuntime::releaseEngineCreation() {
  std::lock_guard lock(mutex_);
  holdEngineCreation_ = false;
  changed_.notify_all();
}

void FakeRuntime::failNextEngineCreates(int count, Status status) {
  std::lock_guard lock(mutex_);
  engineCreatesToFail_ = count;
  engineCreateFailure_ = status;
}

void FakeRuntime::failTokenizeOf(std::string substring) {
  std::lock_guard lock(mutex_);
  tokenizeFailures_.push_back(std::move(substring));
}

// --- Inspection --------------------------------------------------------------

int FakeRuntime::count(const std::string& call) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

std::vector<std::int32_t> FakeRuntime::engineContextSizes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::int32_t> sizes;
  for (const auto& engine : createdEngines_) sizes.push_back(engine.maxNumTokens);
  return sizes;
}

std::vector<std::string> FakeRuntime::engineModelPaths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& engine : createdEngines_) paths.push_back(engine.modelPath);
  return paths;
}

std::vector<std::string> FakeRuntime::engineCacheDirectories() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& engine : createdEngines_) paths.push_back(engine.cacheDir);
  return paths;
}

std::vector<std::string> FakeRuntime::decodedPrompts() const {
  std::lock_guard lock(mutex_);
  return decodedPrompts_;
}

std::vector<FakeRuntime::SessionInfo> FakeRuntime::decodedSessions() const {
  std::lock_guard lock(mutex_);
  return decodedSessions_;
}

std::vector<std::string> FakeRuntime::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

std::set<std::thread::id> FakeRuntime::callThreads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

int FakeRuntime::liveSessions() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(sessions_.size());
}

int FakeRuntime::piecesSent() const {
  std::lock_guard lock(mutex_);
  return piecesSent_;
}

bool FakeRuntime::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    lock.unlock();
    bool met = condition();
    lock.lock();
    return met;
  });
}

bool FakeRuntime::waitForDecodes(int started, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [&] { return static_cast<int>(decodedPrompts_.size()) >= started; });
}

void FakeRuntime::joinDecodes() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    decodesReleased_ = true;
    changed_.notify_all();
    threads.swap(decodes_);
  }
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else if (thread.joinable()) {
      thread.join();
    }
  }
}

void FakeRuntime::noteCall(const std::string& name, bool onCallingThread) {
  ++counts_[name];
  if (onCallingThread) threads_.insert(std::this_thread::get_id());
  changed_.notify_all();
}

void FakeRuntime::violation(const std::string& what) {
  violations_.push_back(what);
}

// --- Engine ------------------------------------------------------------------

void FakeRuntime::setMinLogLevel(int) {
  std::lock_guard lock(mutex_);
  noteCall("setMinLogLevel");
}

Status FakeRuntime::engineSettingsCreate(const std::string& modelPath, const std::string&, Handle* settings) {
  std::lock_guard lock(mutex_);
  noteCall("engineSettingsCreate");
  *settings = newHandle();
  settings_[*settings].modelPath = modelPath;
  return 0;
}

Status FakeRuntime::engineSettingsSetMaxNumTokens(Handle settings, std::int32_t tokens) {
  std::lock_guard lock(mutex_);
  settings_[settings].maxNumTokens = tokens;
  return 0;
}

Status FakeRuntime::engineSettingsSetCacheDir(Handle settings, const std::string& folder) {
  std::lock_guard lock(mutex_);
  settings_[settings].cacheDir = folder;
  return 0;
}

Status FakeRuntime::engineSettingsSetActivationDataType(Handle, int) {
  return 0;
}

Status FakeRuntime::speculativeDecodingConfigCreate(Handle* config) {
  std::lock_guard lock(mutex_);
  *config = newHandle();
  return 0;
}

Status FakeRuntime::speculativeDecodingConfigSetMode(Handle, int) {
  return 0;
}

Status FakeRuntime::engineSettingsSetSpeculativeDecodingConfig(Handle, Handle) {
  return 0;
}

Status FakeRuntime::engineCreate(Handle settings, Handle* engine) {
  std::unique_lock lock(mutex_);
  noteCall("engineCreate");
  changed_.wait(lock, [&] { return !holdEngineCreation_; });
  if (engineCreatesToFail_ > 0) {
    --engineCreatesToFail_;
    return engineCreateFailure_;
  }
  *engine = newHandle();
  engines_.insert(*engine);
  createdEngines_.push_back(settings_[settings]);
  changed_.notify_all();
  return 0;
}

void FakeRuntime::speculativeDecodingConfigDelete(Handle) {}

void FakeRuntime::engineSettingsDelete(Handle settings) {
  std::lock_guard lock(mutex_);
  settings_.erase(settings);
}

void FakeRuntime::engineDelete(Handle engine) {
  std::lock_guard lock(mutex_);
  noteCall("engineDelete", false);
  if (!engines_.erase(engine)) violation("engineDelete of an unknown engine");
  for (const auto& [handle, session] : sessions_) {
    if (session.engine == engine) violation("engine deleted while one of its sessions lives");
  }
}

// --- Tokens ------------------------------------------------------------------

Status FakeRuntime::engineTokenize(Handle engine, const std::string& text, Handle* result) {
  std::lock_guard lock(mutex_);
  noteCall("engineTokenize");
  if (!engines_.count(engine)) violation("tokenize on a deleted engine");
  for (const auto& failing : tokenizeFailures_) {
    if (text.find(failing) != std::string::npos) return 7;
  }
  *result = newHandle();
  tokenizeResults_[*result] = countTokens(text);
  return 0;
}

Status FakeRuntime::tokenizeResultGetNumTokens(Handle result, std::int64_t* count) {
  std::lock_guard lock(mutex_);
  *count = tokenizeResults_[result];
  return 0;
}

void FakeRuntime::tokenizeResultDelete(Handle result) {
  std::lock_guard lock(mutex_);
  tokenizeResults_.erase(result);
}

// --- Sessions ----------------------------------------------------------------

Status FakeRuntime::sessionConfigCreate(Handle* config) {
  std::lock_guard lock(mutex_);
  *config = newHandle();
  configs_[*config];
  return 0;
}

Status FakeRuntime::sessionConfigSetApplyPromptTemplate(Handle, bool) {
  return 0;
}

Status FakeRuntime::sessionConfigSetMaxOutputTokens(Handle config, std::int32_t tokens) {
  std::lock_guard lock(mutex_);
  configs_[config].maxOutputTokens = tokens;
  return 0;
}

Status FakeRuntime::samplerParamsCreate(int, Handle* params) {
  std::lock_guard lock(mutex_);
  *params = newHandle();
  samplers_[*params];
  return 0;
}

Status FakeRuntime::samplerParamsSetTopK(Handle params, std::int32_t topK) {
  std::lock_guard lock(mutex_);
  samplers_[params].topK = topK;
  return 0;
}

Status FakeRuntime::samplerParamsSetTopP(Handle, float) {
  return 0;
}

Status FakeRuntime::samplerParamsSetTemperature(Handle params, float temperature) {
  std::lock_guard lock(mutex_);
  samplers_[params].temperature = temperature;
  return 0;
}

Status FakeRuntime::samplerParamsSetSeed(Handle, std::int32_t) {
  return 0;
}

Status FakeRuntime::sessionConfigSetSamplerParams(Handle config, Handle params) {
  std::lock_guard lock(mutex_);
  configs_[config].sampler = params;
  return 0;
}

Status FakeRuntime::engineCreateSession(Handle engine, Handle config, Handle* session) {
  std::lock_guard lock(mutex_);
  noteCall("engineCreateSession");
  if (!engines_.count(engine)) violation("session created on a deleted engine");
  *session = newHandle();
  const Config& made = configs_[config];
  const Sampler& sampler = samplers_[made.sampler];
  sessions_[*session] =
      SessionInfo{engine, "", sampler.temperature, sampler.topK, made.maxOutputTokens, false};
  return 0;
}

void FakeRuntime::samplerParamsDelete(Handle params) {
  std::lock_guard lock(mutex_);
  samplers_.erase(params);
}

void FakeRuntime::sessionConfigDelete(Handle config) {
  std::lock_guard lock(mutex_);
  configs_.erase(config);
}

Status FakeRuntime::inputDataCreate(int, const void* bytes, std::size_t size, Handle* input) {
  std::lock_guard lock(mutex_);
  *input = newHandle();
  inputs_[*input] = std::string(static_cast<const char*>(bytes), size);
  return 0;
}

Status FakeRuntime::sessionRunPrefill(Handle session, const Handle* inputs, std::size_t count) {
  std::lock_guard lock(mutex_);
  noteCall("sessionRunPrefill");
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    violation("prefill of a deleted session");
    return 9;
  }
  for (std::size_t i = 0; i < count; ++i) found->second.text += inputs_[inputs[i]];
  return 0;
}

void FakeRuntime::inputDataDelete(Handle input) {
  std::lock_guard lock(mutex_);
  inputs_.erase(input);
}

Status FakeRuntime::sessionClone(Handle session, Handle* clone) {
  std::lock_guard lock(mutex_);
  noteCall("sessionClone");
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    violation("clone of a deleted session");
    return 9;
  }
  *clone = newHandle();
  SessionInfo copy = found->second;
  copy.cancelled = false;
  sessions_[*clone] = copy;
  return 0;
}

Status FakeRuntime::sessionSaveCheckpoint(Handle, const std::string&) {
  return 0;
}

Status FakeRuntime::sessionRewindToCheckpoint(Handle, const std::string&) {
  return 0;
}

void FakeRuntime::sessionCancelProcess(Handle session) {
  std::lock_guard lock(mutex_);
  noteCall("sessionCancelProcess", false);
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    violation("cancel of a deleted session");
    return;
  }
  found->second.cancelled = true;
  changed_.notify_all();
}

void FakeRuntime::sessionDelete(Handle session) {
  std::unique_lock lock(mutex_);
  noteCall("sessionDelete");
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    violation("sessionDelete of an unknown session");
    return;
  }
  // Like the real runtime: deleting stops a running decode and waits for it.
  found->second.cancelled = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !decoding_.count(session); });
  sessions_.erase(session);
  changed_.notify_all();
}

Status FakeRuntime::sessionRunDecodeAsync(Handle session, litert::NativeChunkCallback callback,
                                          void* userData) {
  std::lock_guard lock(mutex_);
  noteCall("sessionRunDecodeAsync");
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    violation("decode of a deleted session");
    return 9;
  }
  DecodeScript script;
  if (!scripts_.empty()) {
    script = std::move(scripts_.front());
    scripts_.pop_front();
  }
  decodedPrompts_.push_back(found->second.text);
  decodedSessions_.push_back(found->second);
  changed_.notify_all();
  if (script.startStatus != 0) return script.startStatus;
  decoding_.insert(session);
  decodes_.emplace_back([this, session, script = std::move(script), callback, userData] {
    play(session, script, callback, userData);
  });
  return 0;
}

void FakeRuntime::play(Handle session, DecodeScript script, litert::NativeChunkCallback callback,
                       void* userData) {
  auto finish = [&](const NativeChunk& chunk) {
    callback(userData, chunk);
    std::lock_guard lock(mutex_);
    decoding_.erase(session);
    changed_.notify_all();
  };
  for (std::size_t i = 0; i < script.pieces.size(); ++i) {
    {
      std::unique_lock lock(mutex_);
      if (script.holdBefore && *script.holdBefore == i) {
        changed_.wait(lock, [&] { return decodesReleased_ || sessions_[session].cancelled; });
      }
      if (sessions_[session].cancelled) {
        lock.unlock();
        return finish(NativeChunk{"CANCELLED: the session was cancelled", std::nullopt, false});
      }
      ++piecesSent_;
    }
    callback(userData, NativeChunk{std::nullopt, script.pieces[i], false});
  }
  if (script.error) return finish(NativeChunk{script.error, std::nullopt, false});
  finish(NativeChunk{std::nullopt, std::string(), true});
}

std::optional<std::string> FakeRuntime::lastErrorMessage() {
  return std::nullopt;
}

}  // namespace tessary::inference::testing
