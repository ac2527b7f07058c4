// Key-value caches of one attention layer for one generation. Keys and
// values are [B, H, N, D]; `offset` counts the positions seen so far.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Gemma4/Ops/Attention.h"

namespace tessary::gemma4 {

class KVCache {
 public:
  virtual ~KVCache() = default;

  virtual std::int64_t offset() const = 0;
  // Appends n new positions and returns the keys and values to attend over.
  virtual std::pair<at::Tensor, at::Tensor> updateAndFetch(const at::Tensor& keys,
                                                           const at::Tensor& values) = 0;
  // [keys, values] as stored (empty when nothing is), and its restore.
  virtual std::vector<at::Tensor> state() const = 0;
  virtual void setState(const std::vector<at::Tensor>& state) = 0;
  virtual std::vector<std::string> metaState() const { return {}; }
  virtual void setMetaState(const std::vector<std::string>&) {}
  virtual bool isTrimmable() const = 0;
  // Forgets the last n positions (fewer when fewer are held); returns how many.
  virtual std::int64_t trim(std::int64_t n) = 0;
  // The mask for n new tokens given what the cache will return for them.
  virtual AttentionMask makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                                 bool returnArray) const = 0;
  // An independent cache with the same content.
  virtual std::unique_ptr<KVCache> copy() const = 0;
  virtual std::optional<std::int64_t> maxSize() const { return std::nullopt; }
};

// Appends to the cache when there is one, then attends over all it holds.
at::Tensor attendWithCache(const at::Tensor& queries, const at::Tensor& keys, const at::Tensor& values,
                           KVCache* cache, float scale, const AttentionMask& mask);

// Grows with the sequence, in steps of `step` positions.
class StandardKVCache final : public KVCache {
 public:
  explicit StandardKVCache(std::int64_t step = 256) : step_(step) {}

  std::int64_t offset() const override { return offset_; }
  std::pair<at::Tensor, at::Tensor> updateAndFetch(const at::Tensor& keys, const at::Tensor& values) override;
  std::vector<at::Tensor> state() const override;
  void setState(const std::vector<at::Tensor>& state) override;
  bool isTrimmable() const override { return true; }
  std::int64_t trim(std::int64_t n) override;
  AttentionMask makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                         bool returnArray) const override;
  std::unique_ptr<KVCache> copy() const override;

 private:
  std::int64_t step_;
  std::int64_t offset_ = 0;
  at::Tensor keys_{};
  at::Tensor values_{};
};

// Keeps the first `keep` positions and the last maxSize - keep of the rest:
// the cache of a sliding-window layer. A single new token is written in
// place over the oldest one (keys come back in buffer order, which needs no
// mask); several are appended to the kept positions in time order.
class RotatingKVCache final : public KVCache {
 public:
  RotatingKVCache(std::int64_t maxSize, std::int64_t keep = 0, std::int64_t step = 256);

  std::int64_t offset() const override { return offset_; }
  std::pair<at::Tensor, at::Tensor> updateAndFetch(const at::Tensor& keys, const at::Tensor& values) override;
  std::vector<at::Tensor> state() const override;
  void setState(const std::vector<at::Tensor>& state) override;
  std::vector<std::string> metaState() const override;
  void setMetaState(const std::vector<std::string>& meta) override;
  // Only while nothing has been overwritten.
  bool isTrimmable() const override { return offset_ < maxSize_; }
  std::int64_t trim(std::int64_t n) override;
  AttentionMask makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                         bool returnArray) const override;
  std::unique_ptr<KVCache> copy() const override;
  std::optional<std::int64_t> maxSize() const override { return maxSize_; }

 private:
  std::pair<at::Tensor, at::Tensor> appendMany(const at::Tensor& keys, const at::Tensor& values);
  std::pair<at::Tensor, at::Tensor> writeOne(const at::Tensor& keys, const at::Tensor& values);
  at::Tensor inTimeOrder(const at::Tensor& buffer) const;

  std::int64_t maxSize_;
  std::int64_t keep_;
  std::int64_t step_;
  std::int64_t offset_ = 0;
  std::int64_t index_ = 0;  // next write position in the buffer
  at::Tensor keys_{};
  at::Tensor values_{};
};

}  // namespace tessary::gemma4
