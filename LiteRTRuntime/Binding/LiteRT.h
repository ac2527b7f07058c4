// The binding the live Gemma engine uses: engines and sessions that own their
// native handles, one error type naming the failed call, and decode as a
// stream of text pieces. No policy lives here: sizes, sampling, prompt text and
// call order are the engine's.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Runtime/Channel.h"
#include "LiteRTRuntime/Binding/NativeRuntime.h"

namespace tessary::litert {

// "LiteRT-LM <call> failed (status <code>)", then ": <message>" when present.
class LiteRTFailure : public std::exception {
 public:
  LiteRTFailure(std::string call, std::uint32_t code, std::optional<std::string> message);

  const std::string& call() const { return call_; }
  std::uint32_t code() const { return code_; }
  const std::optional<std::string>& message() const { return message_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string call_;
  std::uint32_t code_;
  std::optional<std::string> message_;
  std::string description_;
};

enum class LiteRTActivation { float32, float16 };
enum class LiteRTDrafter { off, on, adaptive };

struct LiteRTEngineOptions {
  std::string modelPath;
  std::int64_t maxNumTokens = 0;
  std::optional<std::string> cacheDirectory;
  LiteRTActivation activation = LiteRTActivation::float32;
  LiteRTDrafter drafter = LiteRTDrafter::on;
  std::string backend = "gpu";
};

struct LiteRTSampling {
  double temperature = 0;
  std::int64_t topK = 1;
  double topP = 0.95;
  std::int64_t seed = 0;

  static LiteRTSampling greedy() { return {0, 1, 0.95, 0}; }
  bool operator==(const LiteRTSampling&) const = default;
};

class LiteRTSession;

class LiteRTEngine : public std::enable_shared_from_this<LiteRTEngine> {
 public:
  // Slow: loads the model. Throws `LiteRTFailure`.
  static std::shared_ptr<LiteRTEngine> create(const LiteRTEngineOptions& options,
                                              std::shared_ptr<NativeRuntime> runtime);
  ~LiteRTEngine();
  LiteRTEngine(const LiteRTEngine&) = delete;
  LiteRTEngine& operator=(const LiteRTEngine&) = delete;

  // Engines created and not yet deleted, process-wide.
  static std::int64_t liveCount();

  std::int64_t tokenCount(const std::string& text);
  std::shared_ptr<LiteRTSession> makeSession(const LiteRTSampling& sampling, std::int64_t maxOutputTokens);

  NativeRuntime& runtime() const { return *runtime_; }
  Handle handle() const { return handle_; }

 private:
  LiteRTEngine(std::shared_ptr<NativeRuntime> runtime, Handle handle);

  std::shared_ptr<NativeRuntime> runtime_;
  Handle handle_;
};

class LiteRTSession : public std::enable_shared_from_this<LiteRTSession> {
 public:
  ~LiteRTSession();  // deletes the native session unless closed
  LiteRTSession(const LiteRTSession&) = delete;
  LiteRTSession& operator=(const LiteRTSession&) = delete;

  void prefill(const std::string& text);
  std::shared_ptr<LiteRTSession> clone();
  void saveCheckpoint(const std::string& name);
  void rewind(const std::string& name);
  // Never fails; only the first call reaches the runtime.
  void cancel();
  // Returns at once; the stream ends normally (also when cancelled or at the
  // output limit) or with a `LiteRTFailure`.
  std::shared_ptr<Channel<std::string>> decode();
  // Deletes the native session now; later calls do nothing.
  void close();

  const std::shared_ptr<LiteRTEngine>& engine() const { return engine_; }

 private:
  friend class LiteRTEngine;
  LiteRTSession(std::shared_ptr<LiteRTEngine> engine, Handle handle);

  std::shared_ptr<LiteRTEngine> engine_;
  Handle handle_;
  std::mutex lock_;
  bool cancelled_ = false;
  bool closed_ = false;
  // The latest decode's shared state, kept as long as the session so that a
  // stray chunk after the stream's end still finds it.
  std::shared_ptr<void> decodeBox_;
};

}  // namespace tessary::litert
