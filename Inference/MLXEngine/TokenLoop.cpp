#include "Inference/MLXEngine/TokenLoop.h"

#include <ATen/ops/from_blob.h>
#include <ATen/ops/softmax.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Inference/MLXEngine/Utf8Boundary.h"

namespace tessary::inference::mlxengine {

GenerationParameters GenerationParameters::defaults() {
  GenerationParameters parameters;
  parameters.seed = std::random_device{}();
  return parameters;
}

at::Tensor forwardTokens(const gemma4::LanguageModel& model, gemma4::CacheList& caches,
                         std::span<const std::int64_t> tokens) {
  if (tokens.empty()) throw std::logic_error("a forward pass needs at least one token");
  const at::Tensor ids = at::from_blob(const_cast<std::int64_t*>(tokens.data()),
                                       {1, static_cast<std::int64_t>(tokens.size())}, at::kLong)
                             .clone();
  return model(ids, &caches).select(0, 0).to(at::kFloat);
}

at::Tensor prefill(const gemma4::LanguageModel& model, gemma4::CacheList& caches,
                   std::span<const std::int64_t> tokens, std::int64_t step) {
  if (tokens.empty()) throw TessaryError::invalidInput("generation needs at least one prompt token");
  const auto chunk = static_cast<std::size_t>(std::max<std::int64_t>(step, 1));
  at::Tensor last;
  for (std::size_t at = 0; at < tokens.size(); at += chunk) {
    checkCancellation();
    last = forwardTokens(model, caches, tokens.subspan(at, std::min(chunk, tokens.size() - at)));
  }
  return last.select(0, -1);
}

std::int64_t argmaxToken(const at::Tensor& logits) {
  return logits.argmax().item<std::int64_t>();
}

std::int64_t TokenSampler::pick(const at::Tensor& logits) {
  if (temperature_ <= 0) return argmaxToken(logits);
  const at::Tensor probabilities = at::softmax(logits.to(at::kFloat).div(temperature_), -1).contiguous();
  const float* p = probabilities.data_ptr<float>();
  const std::int64_t count = probabilities.numel();
  std::uniform_real_distribution<double> uniform(0, 1);
  double draw = uniform(random_);
  for (std::int64_t i = 0; i < count; ++i) {
    draw -= p[i];
    if (draw <= 0) return i;
  }
  return argmaxToken(logits);  // rounding left a sliver: the likeliest token
}

CacheRewind::CacheRewind(const gemma4::CacheList& caches, std::int64_t count) : count_(count) {
  copies_.resize(caches.size());
  for (std::size_t i = 0; i < caches.size(); ++i) {
    const gemma4::KVCache* cache = caches[i].get();
    if (!cache) continue;
    const auto limit = cache->maxSize();
    if (!cache->isTrimmable() || (limit && cache->offset() + count >= *limit)) {
      copies_[i] = cache->copy();
      anyCopy_ = true;
    }
  }
}

bool CacheRewind::forget(gemma4::CacheList& caches, std::int64_t drop) {
  if (drop <= 0) return true;
  if (drop > count_) throw std::logic_error("cannot forget more positions than were fed");
  if (!anyCopy_) {
    for (auto& cache : caches) {
      if (cache && cache->trim(drop) != drop) throw std::logic_error("a cache refused to trim");
    }
    return true;
  }
  for (std::size_t i = 0; i < caches.size(); ++i) {
    if (copies_[i]) {
      caches[i] = std::move(copies_[i]);
    } else if (caches[i] && caches[i]->trim(count_) != count_) {
      throw std::logic_error("a cache refused to trim");
    }
  }
  anyCopy_ = false;
  return false;
}

std::string StreamingDetokenizer::append(std::int64_t token) {
  tokens_.push_back(token);
  const std::string text = tokenizer_.decode(tokens_, true);
  const std::size_t complete = completeUtf8Length(text);
  if (complete <= emitted_) return {};
  std::string piece = text.substr(emitted_, complete - emitted_);
  emitted_ = complete;
  return piece;
}

std::string StreamingDetokenizer::finish() {
  const std::string text = tokenizer_.decode(tokens_, true);
  if (text.size() <= emitted_) return {};
  std::string piece = text.substr(emitted_);
  emitted_ = text.size();
  return piece;
}

std::int64_t generateDense(const gemma4::LanguageModel& model, const std::vector<std::int64_t>& prompt,
                           const GenerationParameters& parameters, const std::set<std::int64_t>& stopIds,
                           const TokenSink& onToken) {
  const std::int64_t limit = parameters.maxTokens.value_or(std::numeric_limits<std::int64_t>::max());
  if (limit <= 0) return 0;
  TokenSampler sampler(parameters.temperature, parameters.seed);
  gemma4::CacheList caches = model.newCache(std::nullopt);
  at::Tensor logits = prefill(model, caches, prompt, parameters.prefillStep);
  std::int64_t generated = 0;
  while (true) {
    const std::int64_t token = sampler.pick(logits);
    if (stopIds.count(token)) break;
    onToken(token);
    if (++generated >= limit) break;
    checkCancellation();
    const std::int64_t next[] = {token};
    logits = forwardTokens(model, caches, next).select(0, -1);
  }
  return generated;
}

}  // namespace tessary::inference::mlxengine
