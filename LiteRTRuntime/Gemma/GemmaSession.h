// One conversation with the model: its key-value caches, the tokens they
// hold, tokens chosen but not yet run through the model, the logits of the
// last position, the sampling generator and named checkpoints. Every method
// runs on the runtime's worker; only `cancelRequested` is touched elsewhere.
#pragma once

#include <ATen/core/Tensor.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Gemma4/Text/Gemma4TextModel.h"
#include "LiteRTRuntime/Binding/NativeRuntime.h"
#include "LiteRTRuntime/Gemma/GemmaModelLoad.h"
#include "LiteRTRuntime/Gemma/TextStreamer.h"
#include "LiteRTRuntime/Gemma/TokenSampler.h"

namespace tessary::litert::gemma {

// Statuses this runtime returns, after the usual canonical codes.
enum StatusCode : Status {
  kOk = 0,
  kCancelled = 1,
  kInvalidArgument = 3,
  kNotFound = 5,
  kFailedPrecondition = 9,
  kInternal = 13,
};

// Thrown inside the worker's jobs; the call returns its code and message.
struct CallFailure {
  Status code;
  std::string message;
};

struct SessionState {
  gemma4::CacheList caches;
  std::vector<std::int64_t> fed;    // tokens the caches hold
  std::vector<std::int64_t> unfed;  // chosen, not yet run through the model
  std::optional<at::Tensor> lastLogits;
  std::mt19937_64 random;

  SessionState copy() const;
};

struct DecodeRun {
  NativeChunkCallback callback = nullptr;
  void* userData = nullptr;
  std::int64_t produced = 0;
  std::optional<TextStreamer> streamer;
};

class GemmaSession {
 public:
  GemmaSession(std::shared_ptr<const LoadedGemma> model, SamplingValues sampling,
               std::int32_t maxOutputTokens);
  // An independent copy: state and checkpoints, neither cancelled nor decoding.
  std::shared_ptr<GemmaSession> clone() const;

  void prefill(const std::string& text);
  void saveCheckpoint(const std::string& name);
  void rewind(const std::string& name);

  void startDecode(NativeChunkCallback callback, void* userData);
  bool isDecoding() const { return run_.has_value(); }
  // One token of the running decode. Returns false once the decode has
  // reported its last chunk.
  bool decodeStep();

  std::atomic<bool> cancelRequested{false};
  bool deleteWhenDecodeEnds = false;

 private:
  GemmaSession(const GemmaSession& other);
  void feedPending();
  std::int64_t length() const { return static_cast<std::int64_t>(state_.fed.size() + state_.unfed.size()); }
  void finish(const NativeChunk& chunk);

  std::shared_ptr<const LoadedGemma> model_;
  SamplingValues sampling_;
  std::int32_t maxOutputTokens_;  // 0 or less: only the context limits a decode
  SessionState state_;
  std::map<std::string, SessionState> checkpoints_;
  std::optional<DecodeRun> run_;
};

}  // namespace tessary::litert::gemma
