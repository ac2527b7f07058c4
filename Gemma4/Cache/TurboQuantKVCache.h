// The compressed key-value cache of one full-attention layer: keys and
// values are stored with the TurboQuant MSE codec and attention runs on the
// codes, one fused pass for a single decoded token, blockwise with an
// online softmax otherwise.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Gemma4/Cache/KVCache.h"
#include "Gemma4/Cache/TurboQuantCodec.h"

namespace tessary::gemma4 {

class TurboQuantKVCache final : public KVCache {
 public:
  // A fractional budget splits keys and values: 3.5 gives 3-bit keys and
  // 4-bit values. Values use seed + 1.
  TurboQuantKVCache(float bits, std::uint64_t seed = 0, std::int64_t cacheStep = 256);

  float bits() const { return bits_; }
  std::uint64_t seed() const { return seed_; }
  const std::shared_ptr<const TurboQuantMSECodec>& keyCodec() const { return keyCodec_; }
  const std::shared_ptr<const TurboQuantMSECodec>& valueCodec() const { return valueCodec_; }
  // Rows the stores can hold before they grow.
  std::int64_t capacity() const { return keyStore_ ? keyStore_->norms.size(2) : 0; }

  // Compresses and appends n positions ([B, H, n, D] each). Returns a
  // placeholder pair that must not be attended over.
  std::pair<at::Tensor, at::Tensor> update(const at::Tensor& keys, const at::Tensor& values);
  // queries [B, Hq, L, D] are the last L stored positions; causality comes
  // from the offset, so no mask is taken. Result [B, Hq, L, D] in the
  // queries' element type. Throws TessaryError::invalidInput before the
  // first update.
  at::Tensor quantizedAttention(const at::Tensor& queries, float scale) const;
  // Which path quantizedAttention takes for these queries.
  bool usesFusedPath(const at::Tensor& queries) const;
  // The name the fused decode kernel goes by for this cache's bit widths.
  std::string fusedKernelName() const;

  std::int64_t compressedNbytes() const;
  float effectiveCompressionRatio() const;

  std::int64_t offset() const override { return offset_; }
  std::pair<at::Tensor, at::Tensor> updateAndFetch(const at::Tensor& keys,
                                                   const at::Tensor& values) override {
    return update(keys, values);
  }
  // [key norms, value norms] of the live positions.
  std::vector<at::Tensor> state() const override;
  // Compressed stores cannot be rebuilt from norms alone: writes are ignored.
  void setState(const std::vector<at::Tensor>&) override {}
  // offset, bits (shortest text with a fractional digit) and seed.
  std::vector<std::string> metaState() const override;
  // Reads only the offset, kept within what the stores hold; text that is
  // not a base-10 integer sets it to 0.
  void setMetaState(const std::vector<std::string>& meta) override;
  bool isTrimmable() const override { return true; }
  std::int64_t trim(std::int64_t n) override;
  AttentionMask makeMask(std::int64_t n, std::optional<std::int64_t> windowSize,
                         bool returnArray) const override;
  std::unique_ptr<KVCache> copy() const override;

  static constexpr std::int64_t kQueryBlockSize = 16;
  static constexpr std::int64_t kKeyChunkSize = 2048;

 private:
  void makeCodecsIfNeeded(const at::Tensor& keys, const at::Tensor& values);
  // Both stores cut to the live positions; cached until the next write or trim.
  const std::pair<TurboQuantMSEState, TurboQuantMSEState>* slicedStates() const;
  at::Tensor fusedAttention(const at::Tensor& queries, float scale) const;
  at::Tensor chunkedAttention(const at::Tensor& queries, float scale) const;

  float bits_;
  std::uint64_t seed_;
  std::int64_t cacheStep_;
  std::shared_ptr<const TurboQuantMSECodec> keyCodec_;
  std::shared_ptr<const TurboQuantMSECodec> valueCodec_;
  std::optional<TurboQuantMSEState> keyStore_;
  std::optional<TurboQuantMSEState> valueStore_;
  std::int64_t offset_ = 0;
  mutable std::optional<std::pair<TurboQuantMSEState, TurboQuantMSEState>> cachedSliced_;
  mutable std::int64_t cachedSlicedOffset_ = -1;
};

}  // namespace tessary::gemma4
