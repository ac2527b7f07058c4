#include "Gemma4/Cache/KVCache.h"

#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/roll.h>
#include <ATen/ops/zeros.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

at::Tensor attendWithCache(const at::Tensor& queries, const at::Tensor& keys, const at::Tensor& values,
                           KVCache* cache, float scale, const AttentionMask& mask) {
  if (!cache) return scaledDotProductAttention(queries, keys, values, scale, mask);
  const auto [allKeys, allValues] = cache->updateAndFetch(keys, values);
  return scaledDotProductAttention(queries, allKeys, allValues, scale, mask);
}

namespace {

at::Tensor zerosLike(const at::Tensor& like, std::int64_t positions) {
  return at::zeros({like.size(0), like.size(1), positions, like.size(3)}, like.options());
}

void requireSameLayout(const at::Tensor& keys, const at::Tensor& values) {
  if (keys.dim() != 4 || values.dim() != 4 || keys.size(2) != values.size(2)) {
    throw TessaryError::invalidInput("cached keys and values must be [B, H, N, D] with one N");
  }
}

}  // namespace

std::pair<at::Tensor, at::Tensor> StandardKVCache::updateAndFetch(const at::Tensor& keys,
                                                                  const at::Tensor& values) {
  requireSameLayout(keys, values);
  const std::int64_t previous = offset_;
  const std::int64_t count = keys.size(2);
  if (!keys_.defined() || previous + count > keys_.size(2)) {
    const std::int64_t grow = (step_ + count - 1) / step_ * step_;
    if (keys_.defined()) {
      keys_ = at::cat({keys_.slice(2, 0, previous), zerosLike(keys, grow)}, 2);
      values_ = at::cat({values_.slice(2, 0, previous), zerosLike(values, grow)}, 2);
    } else {
      keys_ = zerosLike(keys, grow);
      values_ = zerosLike(values, grow);
    }
  }
  offset_ += count;
  keys_.slice(2, previous, offset_).copy_(keys);
  values_.slice(2, previous, offset_).copy_(values);
  return {keys_.slice(2, 0, offset_), values_.slice(2, 0, offset_)};
}

std::vector<at::Tensor> StandardKVCache::state() const {
  if (!keys_.defined()) return {};
  return {keys_.slice(2, 0, offset_), values_.slice(2, 0, offset_)};
}

void StandardKVCache::setState(const std::vector<at::Tensor>& state) {
  if (state.empty()) {
    keys_ = at::Tensor();
    values_ = at::Tensor();
    offset_ = 0;
    return;
  }
  if (state.size() != 2) throw TessaryError::invalidInput("a cache state is [keys, values]");
  requireSameLayout(state[0], state[1]);
  keys_ = state[0].clone();
  values_ = state[1].clone();
  offset_ = keys_.size(2);
}

std::int64_t StandardKVCache::trim(std::int64_t n) {
  const std::int64_t removed = std::clamp<std::int64_t>(n, 0, offset_);
  offset_ -= removed;
  return removed;
}

AttentionMask StandardKVCache::makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                                        bool returnArray) const {
  return attentionMaskFor(n, offset_, windowSize, returnArray);
}

std::unique_ptr<KVCache> StandardKVCache::copy() const {
  auto other = std::make_unique<StandardKVCache>(step_);
  other->offset_ = offset_;
  if (keys_.defined()) {
    other->keys_ = keys_.clone();
    other->values_ = values_.clone();
  }
  return other;
}

RotatingKVCache::RotatingKVCache(std::int64_t maxSize, std::int64_t keep, std::int64_t step)
    : maxSize_(maxSize), keep_(keep), step_(step) {
  if (maxSize < 1 || keep < 0 || keep >= maxSize || step < 1) {
    throw TessaryError::invalidInput("a rotating cache needs 0 <= keep < maxSize and a positive step");
  }
}

at::Tensor RotatingKVCache::inTimeOrder(const at::Tensor& buffer) const {
  if (index_ == buffer.size(2)) return buffer;
  if (index_ < offset_) {
    // The buffer has wrapped: after the kept prefix, the oldest entries start at index_.
    return at::cat({buffer.slice(2, 0, keep_), buffer.slice(2, index_), buffer.slice(2, keep_, index_)}, 2);
  }
  return buffer.slice(2, 0, index_);
}

std::pair<at::Tensor, at::Tensor> RotatingKVCache::appendMany(const at::Tensor& keys,
                                                              const at::Tensor& values) {
  if (!keys_.defined()) {
    keys_ = keys.clone();
    values_ = values.clone();
  } else {
    keys_ = inTimeOrder(keys_);
    values_ = inTimeOrder(values_);
    // Keep maxSize - 1 old positions: with the new ones every query still sees a full window.
    const std::int64_t excess = keys_.size(2) - maxSize_ + 1;
    auto trimmed = [&](const at::Tensor& buffer, const at::Tensor& appended) {
      if (excess > 0) {
        return at::cat({buffer.slice(2, 0, keep_), buffer.slice(2, excess + keep_), appended}, 2);
      }
      return at::cat({buffer, appended}, 2);
    };
    keys_ = trimmed(keys_, keys);
    values_ = trimmed(values_, values);
  }
  offset_ += keys.size(2);
  index_ = keys_.size(2);
  return {keys_, values_};
}

std::pair<at::Tensor, at::Tensor> RotatingKVCache::writeOne(const at::Tensor& keys,
                                                            const at::Tensor& values) {
  const std::int64_t previous = offset_;
  if (!keys_.defined() || (previous >= keys_.size(2) && keys_.size(2) < maxSize_)) {
    const std::int64_t grow = std::min(step_, maxSize_ - previous);
    if (keys_.defined()) {
      keys_ = at::cat({keys_, zerosLike(keys, grow)}, 2);
      values_ = at::cat({values_, zerosLike(values, grow)}, 2);
    } else {
      keys_ = zerosLike(keys, grow);
      values_ = zerosLike(values, grow);
    }
    index_ = previous;
  }
  const std::int64_t excess = keys_.size(2) - maxSize_;
  if (excess > 0) {
    // Left longer than the window by a prompt: drop the oldest beyond the kept prefix.
    keys_ = at::cat({keys_.slice(2, 0, keep_), keys_.slice(2, excess + keep_)}, 2);
    values_ = at::cat({values_.slice(2, 0, keep_), values_.slice(2, excess + keep_)}, 2);
    index_ = maxSize_;
  }
  if (index_ == maxSize_) index_ = keep_;
  keys_.slice(2, index_, index_ + 1).copy_(keys);
  values_.slice(2, index_, index_ + 1).copy_(values);
  offset_ += 1;
  index_ += 1;
  if (offset_ < maxSize_) return {keys_.slice(2, 0, offset_), values_.slice(2, 0, offset_)};
  return {keys_, values_};
}

std::pair<at::Tensor, at::Tensor> RotatingKVCache::updateAndFetch(const at::Tensor& keys,
                                                                  const at::Tensor& values) {
  requireSameLayout(keys, values);
  if (keys.size(2) == 1) return writeOne(keys, values);
  return appendMany(keys, values);
}

std::vector<at::Tensor> RotatingKVCache::state() const {
  if (!keys_.defined()) return {};
  if (offset_ < keys_.size(2)) return {keys_.slice(2, 0, offset_), values_.slice(2, 0, offset_)};
  return {keys_, values_};
}

void RotatingKVCache::setState(const std::vector<at::Tensor>& state) {
  if (state.empty()) {
    keys_ = at::Tensor();
    values_ = at::Tensor();
    return;
  }
  if (state.size() != 2) throw TessaryError::invalidInput("a cache state is [keys, values]");
  requireSameLayout(state[0], state[1]);
  keys_ = state[0].clone();
  values_ = state[1].clone();
}

std::vector<std::string> RotatingKVCache::metaState() const {
  return {std::to_string(keep_), std::to_string(maxSize_), std::to_string(offset_), std::to_string(index_)};
}

void RotatingKVCache::setMetaState(const std::vector<std::string>& meta) {
  if (meta.size() != 4) throw TessaryError::invalidInput("a rotating cache's meta state has four numbers");
  std::int64_t values[4];
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    values[i] = std::strtoll(meta[i].c_str(), &end, 10);
    if (meta[i].empty() || *end != '\0') throw TessaryError::invalidInput("meta state \"" + meta[i] + "\"");
  }
  keep_ = values[0];
  maxSize_ = values[1];
  offset_ = values[2];
  index_ = values[3];
}

std::int64_t RotatingKVCache::trim(std::int64_t n) {
  // Once the buffer has wrapped, the positions to forget are gone already.
  if (!isTrimmable()) return 0;
  const std::int64_t removed = std::clamp<std::int64_t>(n, 0, offset_);
  offset_ -= removed;
  index_ -= removed;
  return removed;
}

AttentionMask RotatingKVCache::makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                                        bool returnArray) const {
  if (n > 1) {
    const std::int64_t window = windowSize.value_or(maxSize_);
    // The keys returned for n > 1 are the kept old ones, in time order, then the new.
    const std::int64_t kept = std::min(maxSize_ - 1, offset_);
    if (kept + n > window || returnArray) return AttentionMask::fromArray(causalMask(n, kept, window));
    return AttentionMask::causal();
  }
  if (!windowSize) return AttentionMask::none();
  if (offset_ >= *windowSize && maxSize_ > *windowSize) {
    // A window shorter than the buffer: only the newest entries, wherever they sit, may be seen.
    std::int64_t index = index_ >= maxSize_ ? 0 : index_;
    const std::int64_t size = std::min(maxSize_, offset_ + 1);
    const at::Tensor visible = at::arange(size, at::kLong).ge(size - *windowSize);
    return AttentionMask::fromArray(at::roll(visible, {index + 1}));
  }
  return AttentionMask::none();
}

std::unique_ptr<KVCache> RotatingKVCache::copy() const {
  auto other = std::make_unique<RotatingKVCache>(maxSize_, keep_, step_);
  other->offset_ = offset_;
  other->index_ = index_;
  if (keys_.defined()) {
    other->keys_ = keys_.clone();
    other->values_ = values_.clone();
  }
  return other;
}

}  // namespace tessary::gemma4
