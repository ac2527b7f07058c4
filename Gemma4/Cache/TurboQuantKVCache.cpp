#include "Gemma4/Cache/TurboQuantKVCache.h"

#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/maximum.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Cache/FusedTurboQuantAttention.h"

namespace tessary::gemma4 {
namespace {

int keyBitsOf(float bits) {
  return static_cast<int>(std::floor(bits));
}

int valueBitsOf(float bits) {
  return bits - std::floor(bits) > 0.01f ? static_cast<int>(std::ceil(bits)) : static_cast<int>(bits);
}

TurboQuantMSEState emptyStore(const TurboQuantMSEState& like, std::int64_t capacity) {
  return {at::zeros({like.norms.size(0), like.norms.size(1), capacity}, like.norms.options()),
          at::zeros({like.indices.size(0), like.indices.size(1), capacity, like.indices.size(3)},
                    like.indices.options())};
}

void ensureCapacity(TurboQuantMSEState& store, std::int64_t needed, std::int64_t offset, std::int64_t step) {
  const std::int64_t capacity = store.norms.size(2);
  if (capacity >= needed) return;
  TurboQuantMSEState grown = emptyStore(store, std::max(needed, capacity + step));
  if (offset > 0) {
    grown.norms.slice(2, 0, offset).copy_(store.norms.slice(2, 0, offset));
    grown.indices.slice(2, 0, offset).copy_(store.indices.slice(2, 0, offset));
  }
  store = std::move(grown);
}

void writeStore(TurboQuantMSEState& store, const TurboQuantMSEState& fresh, std::int64_t offset) {
  const std::int64_t n = fresh.norms.size(2);
  store.norms.slice(2, offset, offset + n).copy_(fresh.norms);
  store.indices.slice(2, offset, offset + n).copy_(fresh.indices);
}

TurboQuantMSEState sliceStore(const TurboQuantMSEState& store, std::int64_t begin, std::int64_t end) {
  return {store.norms.slice(2, begin, end), store.indices.slice(2, begin, end)};
}

std::int64_t sizeOf(const at::Tensor& t) {
  return t.numel() * static_cast<std::int64_t>(t.element_size());
}

}  // namespace

TurboQuantKVCache::TurboQuantKVCache(float bits, std::uint64_t seed, std::int64_t cacheStep)
    : bits_(bits), seed_(seed), cacheStep_(cacheStep) {
  if (!std::isfinite(bits) || bits < 0 || bits > 16 || cacheStep < 1) {
    throw TessaryError::invalidInput("a TurboQuant cache needs 0 to 16 bits and a positive cache step");
  }
}

void TurboQuantKVCache::makeCodecsIfNeeded(const at::Tensor& keys, const at::Tensor& values) {
  if (keyCodec_) return;
  keyCodec_ = std::make_shared<const TurboQuantMSECodec>(keys.size(-1), keyBitsOf(bits_), seed_);
  valueCodec_ = std::make_shared<const TurboQuantMSECodec>(values.size(-1), valueBitsOf(bits_), seed_ + 1);
}

std::pair<at::Tensor, at::Tensor> TurboQuantKVCache::update(const at::Tensor& keys,
                                                            const at::Tensor& values) {
  if (keys.dim() != 4 || values.dim() != 4 || keys.sizes().slice(0, 3) != values.sizes().slice(0, 3)) {
    throw TessaryError::invalidInput("cached keys and values must be [B, H, n, D] with one B, H and n");
  }
  makeCodecsIfNeeded(keys, values);
  if (keys.size(-1) != keyCodec_->dim() || values.size(-1) != valueCodec_->dim() ||
      (keyStore_ && (keyStore_->norms.size(0) != keys.size(0) || keyStore_->norms.size(1) != keys.size(1)))) {
    throw TessaryError::invalidInput("keys and values do not match what this cache already holds");
  }
  const std::int64_t n = keys.size(2);
  const TurboQuantMSEState keyState = keyCodec_->quantize(keys);
  const TurboQuantMSEState valueState = valueCodec_->quantize(values);
  const std::int64_t needed = offset_ + n;
  if (!keyStore_) {
    const std::int64_t capacity = std::max(cacheStep_, needed);
    keyStore_ = emptyStore(keyState, capacity);
    valueStore_ = emptyStore(valueState, capacity);
  } else {
    ensureCapacity(*keyStore_, needed, offset_, cacheStep_);
    ensureCapacity(*valueStore_, needed, offset_, cacheStep_);
  }
  writeStore(*keyStore_, keyState, offset_);
  writeStore(*valueStore_, valueState, offset_);
  offset_ = needed;
  cachedSliced_.reset();
  cachedSlicedOffset_ = -1;
  const at::Tensor placeholder = at::zeros({1}, at::kFloat);
  return {placeholder, placeholder};
}

const std::pair<TurboQuantMSEState, TurboQuantMSEState>* TurboQuantKVCache::slicedStates() const {
  if (!keyStore_) return nullptr;
  if (cachedSlicedOffset_ != offset_ || !cachedSliced_) {
    cachedSliced_.emplace(sliceStore(*keyStore_, 0, offset_), sliceStore(*valueStore_, 0, offset_));
    cachedSlicedOffset_ = offset_;
  }
  return &*cachedSliced_;
}

bool TurboQuantKVCache::usesFusedPath(const at::Tensor& queries) const {
  const std::int64_t tokens = keyStore_ ? offset_ : 0;
  const std::int64_t dim = queries.size(-1);
  return queries.size(2) == 1 && dim >= 32 && dim % 32 == 0 && tokens >= 1 && tokens <= 32768;
}

std::string TurboQuantKVCache::fusedKernelName() const {
  return "turboquant_fused_mse_sdpa_k" + std::to_string(keyBitsOf(bits_)) + "_v" +
         std::to_string(valueBitsOf(bits_));
}

at::Tensor TurboQuantKVCache::quantizedAttention(const at::Tensor& queries, float scale) const {
  if (!slicedStates() || !keyCodec_ || !valueCodec_)
    throw TessaryError::invalidInput("TurboQuantKVCache not initialized");
  if (queries.dim() != 4 || queries.size(-1) != keyCodec_->dim() || keyCodec_->dim() != valueCodec_->dim() ||
      queries.size(1) % keyStore_->norms.size(1) != 0) {
    throw TessaryError::invalidInput("queries do not match the cached heads or width");
  }
  const at::Tensor out =
      usesFusedPath(queries) ? fusedAttention(queries, scale) : chunkedAttention(queries, scale);
  return out.to(queries.scalar_type());
}

at::Tensor TurboQuantKVCache::fusedAttention(const at::Tensor& queries, float scale) const {
  const auto& [keys, values] = *slicedStates();
  const std::int64_t batch = queries.size(0), queryHeads = queries.size(1), dim = queries.size(3);
  const std::int64_t heads = keys.norms.size(1), repeat = queryHeads / heads, tokens = offset_;
  const std::int64_t rows = batch * queryHeads;
  const at::Tensor rotated =
      at::matmul(queries.to(at::kFloat).mul(scale), keyCodec_->rotationT()).contiguous().reshape({rows, dim});
  const at::Tensor keyNorms = keys.norms.to(at::kFloat).contiguous();
  const at::Tensor valueNorms = values.norms.to(at::kFloat).contiguous();
  at::Tensor out = fusedMseAttention(rotated, keyNorms, keys.indices, keyCodec_->bits(),
                                     keyCodec_->codebookValues(), valueNorms, values.indices,
                                     valueCodec_->bits(), valueCodec_->codebookValues(), repeat, tokens);
  return at::matmul(out.reshape({batch, heads, repeat, dim}), valueCodec_->rotation())
      .reshape({batch, queryHeads, 1, dim});
}

at::Tensor TurboQuantKVCache::chunkedAttention(const at::Tensor& queries, float scale) const {
  const auto& [keys, values] = *slicedStates();
  const std::int64_t batch = queries.size(0), queryHeads = queries.size(1), length = queries.size(2);
  const std::int64_t dim = queries.size(3);
  const std::int64_t heads = keys.norms.size(1), repeat = queryHeads / heads;
  const std::int64_t tokens = keys.norms.dim() >= 3 ? keys.norms.size(2) : 0;
  const at::Tensor q5 = queries.to(at::kFloat).mul(scale).reshape({batch, heads, repeat, length, dim});
  const at::Tensor qRot = at::matmul(q5, keyCodec_->rotationT());
  const std::int64_t base = offset_ - length;
  constexpr float kBlocked = -1e30f;

  std::vector<at::Tensor> blocks;
  for (std::int64_t qs = 0; qs < length; qs += kQueryBlockSize) {
    const std::int64_t qe = std::min(length, qs + kQueryBlockSize);
    const std::int64_t nq = qe - qs;
    const at::Tensor qb = qRot.slice(3, qs, qe);
    at::Tensor runningMax = at::full({batch, heads, repeat, nq}, kBlocked, at::kFloat);
    at::Tensor runningSum = at::zeros({batch, heads, repeat, nq}, at::kFloat);
    at::Tensor accumulator = at::zeros({batch, heads, repeat, nq, dim}, at::kFloat);
    for (std::int64_t ks = 0; ks < tokens; ks += kKeyChunkSize) {
      const std::int64_t ke = std::min(tokens, ks + kKeyChunkSize);
      at::Tensor scores = keyCodec_->scorePreparedChunk(qb, sliceStore(keys, ks, ke));
      if (base + qs < ke) {
        // Some key of the chunk may lie after a query of the block.
        const at::Tensor queryPositions = at::arange(base + qs, base + qs + nq, at::kInt).unsqueeze(1);
        const at::Tensor keyPositions = at::arange(ks, ke, at::kInt).unsqueeze(0);
        scores = at::where(queryPositions.ge(keyPositions), scores, at::full({}, kBlocked, at::kFloat));
      }
      const at::Tensor nextMax = at::maximum(runningMax, scores.amax(-1));
      const at::Tensor alpha = runningMax.sub(nextMax).exp();
      const at::Tensor p = scores.sub(nextMax.unsqueeze(-1)).exp();
      runningSum = runningSum.mul(alpha).add(p.sum(-1));
      accumulator = accumulator.mul(alpha.unsqueeze(-1))
                        .add(valueCodec_->weightedSumRotatedChunk(p, sliceStore(values, ks, ke)));
      runningMax = nextMax;
    }
    blocks.push_back(
        at::matmul(accumulator.div(runningSum.unsqueeze(-1).clamp_min(1e-10f)), valueCodec_->rotation()));
  }
  const at::Tensor all = blocks.size() == 1 ? blocks.front() : at::cat(blocks, 3);
  return all.reshape({batch, heads * repeat, length, dim});
}

std::int64_t TurboQuantKVCache::compressedNbytes() const {
  const auto* sliced = slicedStates();
  if (!sliced) return 0;
  return sizeOf(sliced->first.norms) + sizeOf(sliced->first.indices) + sizeOf(sliced->second.norms) +
         sizeOf(sliced->second.indices);
}

float TurboQuantKVCache::effectiveCompressionRatio() const {
  const std::int64_t bytes = compressedNbytes();
  if (offset_ < 1 || !keyCodec_ || bytes < 1) return 1.0f;
  return static_cast<float>(offset_ * keyCodec_->dim() * 4) / static_cast<float>(bytes);
}

std::vector<at::Tensor> TurboQuantKVCache::state() const {
  const auto* sliced = slicedStates();
  if (!sliced) return {};
  return {sliced->first.norms, sliced->second.norms};
}

std::vector<std::string> TurboQuantKVCache::metaState() const {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, bits_);
  std::string bitsText(text, written.ptr);
  if (bitsText.find_first_of(".eEin") == std::string::npos) bitsText += ".0";
  return {std::to_string(offset_), bitsText, std::to_string(seed_)};
}

void TurboQuantKVCache::setMetaState(const std::vector<std::string>& meta) {
  if (meta.empty()) return;
  std::string_view text = meta.front();
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool valid = !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
  // A restored offset can only name positions the stores hold; anything
  // else would attend over empty rows.
  offset_ = valid ? std::clamp<std::int64_t>(negative ? -value : value, 0, capacity()) : 0;
  cachedSliced_.reset();
  cachedSlicedOffset_ = -1;
}

std::int64_t TurboQuantKVCache::trim(std::int64_t n) {
  const std::int64_t removed = std::clamp<std::int64_t>(n, 0, offset_);
  offset_ -= removed;
  cachedSliced_.reset();
  cachedSlicedOffset_ = -1;
  return removed;
}

AttentionMask TurboQuantKVCache::makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                                          bool returnArray) const {
  if (n == 1) return AttentionMask::none();
  if (returnArray || (windowSize && *windowSize < n)) {
    return AttentionMask::fromArray(causalMask(n, offset_, windowSize));
  }
  return AttentionMask::causal();
}

std::unique_ptr<KVCache> TurboQuantKVCache::copy() const {
  auto other = std::make_unique<TurboQuantKVCache>(bits_, seed_, cacheStep_);
  other->keyCodec_ = keyCodec_;
  other->valueCodec_ = valueCodec_;
  other->offset_ = offset_;
  if (keyStore_) {
    other->keyStore_ = TurboQuantMSEState{keyStore_->norms.clone(), keyStore_->indices.clone()};
    other->valueStore_ = TurboQuantMSEState{valueStore_->norms.clone(), valueStore_->indices.clone()};
  }
  return other;
}

}  // namespace tessary::gemma4
