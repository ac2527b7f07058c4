// The pieces of token generation shared by the chat session and the
// speculative generator: forward passes over a model's caches, sampling,
// rewinding caches, streamed decoding, and the plain one-token-at-a-time loop.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"
#include "Inference/Hub/ModelLibraryInterfaces.h"

namespace tessary::inference::mlxengine {

// Sampling is by temperature alone: the nucleus, top-k, min-p and penalty
// settings of the generation defaults are neutral and therefore not modelled.
struct GenerationParameters {
  float temperature = 0.6f;                 // 0 or less: greedy
  std::optional<std::int64_t> maxTokens{};  // none: until a stop id
  std::int64_t prefillStep = 512;           // prompt positions per forward pass
  std::uint64_t seed = 0;

  // The defaults with a fresh random seed.
  static GenerationParameters defaults();
};

using TokenSink = std::function<void(std::int64_t token)>;

// One forward pass over `tokens` (appended to `caches`); logits [T, vocabulary] as float.
at::Tensor forwardTokens(const gemma4::LanguageModel& model, gemma4::CacheList& caches,
                         std::span<const std::int64_t> tokens);

// Feeds `tokens` in passes of at most `step`; the logits of the last position.
at::Tensor prefill(const gemma4::LanguageModel& model, gemma4::CacheList& caches,
                   std::span<const std::int64_t> tokens, std::int64_t step);

class TokenSampler {
 public:
  TokenSampler(float temperature, std::uint64_t seed) : temperature_(temperature), random_(seed) {}
  // A token from one row of logits: the argmax when greedy, else drawn from
  // the softmax at the temperature.
  std::int64_t pick(const at::Tensor& logits);

 private:
  float temperature_;
  std::mt19937_64 random_;
};

std::int64_t argmaxToken(const at::Tensor& logits);

// Taken before `count` positions are fed to the caches, so that some of them
// can be forgotten afterwards. Caches that would no longer trim after the
// feed (a sliding window that wraps) are copied first.
class CacheRewind {
 public:
  CacheRewind(const gemma4::CacheList& caches, std::int64_t count);

  // Forgets the last `drop` of the `count` positions. True when the caches
  // now hold the kept positions; false when they went back to before the
  // feed, and the caller must feed the kept positions again.
  bool forget(gemma4::CacheList& caches, std::int64_t drop);

 private:
  std::int64_t count_;
  std::vector<std::unique_ptr<gemma4::KVCache>> copies_;  // null where trimming will do
  bool anyCopy_ = false;
};

// Turns tokens into text pieces that never end inside a character.
class StreamingDetokenizer {
 public:
  explicit StreamingDetokenizer(const ModelTokenizer& tokenizer) : tokenizer_(tokenizer) {}
  // The text that became complete with this token (often empty).
  std::string append(std::int64_t token);
  // Whatever is left, complete or not.
  std::string finish();

 private:
  const ModelTokenizer& tokenizer_;
  std::vector<std::int64_t> tokens_;
  std::size_t emitted_ = 0;  // bytes of the decoded text handed out
};

// The whole prompt through fresh caches, then one token at a time until a
// stop id (not passed on) or the limit. Checks for cancellation before every
// pass. Returns the number of tokens passed on.
std::int64_t generateDense(const gemma4::LanguageModel& model, const std::vector<std::int64_t>& prompt,
                           const GenerationParameters& parameters, const std::set<std::int64_t>& stopIds,
                           const TokenSink& onToken);

}  // namespace tessary::inference::mlxengine
