// The self-attention of one text decoder layer: sliding or full, per-head
// RMS-normalised queries and keys, weightless-normalised values, scale 1.0,
// optionally one projection for both keys and values on full layers, and
// key-value-shared layers that attend over what an earlier layer stored.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Gemma4/Cache/KVCache.h"
#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Ops/RoPE.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

using KeyValues = std::pair<at::Tensor, at::Tensor>;

struct AttentionOutput {
  at::Tensor output;      // [B, T, hiddenSize]
  KeyValues kv;           // the keys and values attended with
  std::int64_t offset = 0;  // the position the first token was rotated with
};

class Gemma4Attention {
 public:
  // `weights` points at the layer's "self_attn". Throws TessaryError for a
  // layer index outside the layer kinds or a missing weight.
  Gemma4Attention(const Gemma4TextConfig& config, std::int64_t layerIdx, bool kvSharedOnly,
                  const WeightReader& weights);

  AttentionOutput operator()(const at::Tensor& x, const AttentionMask& mask, KVCache* cache,
                             const std::optional<KeyValues>& sharedKV = std::nullopt,
                             std::optional<std::int64_t> kvOffset = std::nullopt) const;

  // Keys and values [B, numKVHeads, T, headDim], not yet rotated.
  KeyValues computeKV(const at::Tensor& x, std::int64_t batch, std::int64_t length) const;

  const std::string& layerType() const { return layerType_; }
  bool isSliding() const { return isSliding_; }
  std::int64_t headDim() const { return headDim_; }
  std::int64_t numHeads() const { return numHeads_; }
  std::int64_t numKVHeads() const { return numKVHeads_; }
  bool useKEqV() const { return useKEqV_; }
  bool isKvSharedLayer() const { return isKvSharedLayer_; }
  bool kvSharedOnly() const { return kvSharedOnly_; }
  bool hasValueProjection() const { return vProj_.has_value(); }
  float scale() const { return 1.0f; }

 private:
  at::Tensor rotate(const at::Tensor& x, std::int64_t offset) const { return rope_(x, offset); }
  // Projected keys (and values, unless keys serve as values) [B, T, heads * headDim]
  // to normalised [B, numKVHeads, T, headDim].
  KeyValues normaliseKV(const at::Tensor& projectedKeys, const std::optional<at::Tensor>& projectedValues,
                        std::int64_t batch, std::int64_t length) const;

  std::int64_t layerIdx_;
  std::string layerType_;
  bool isSliding_;
  std::int64_t headDim_;
  std::int64_t numHeads_;
  std::int64_t numKVHeads_;
  bool useKEqV_;
  bool isKvSharedLayer_;
  bool kvSharedOnly_;
  float eps_;
  Linear qProj_;
  std::optional<Linear> kProj_;
  std::optional<Linear> vProj_;
  Linear oProj_;
  at::Tensor qNorm_;
  std::optional<at::Tensor> kNorm_;
  bool hasVNorm_ = false;
  RoPEWrapper rope_;
};

// Masks that let the tokens of one image see each other in both directions.
struct Gemma4BidirectionalMask {
  Gemma4BidirectionalMask() = delete;
  // visionMask [B, T] bool -> [B, T] int32: each run of vision tokens gets
  // its own id 0, 1, ... in order; other tokens get -1.
  static at::Tensor blockSequenceIds(const at::Tensor& visionMask);
  // [B, T, T] bool: same run.
  static at::Tensor overlay(const at::Tensor& blockSequenceIds);
  // causal [T, T] OR overlay [B, T, T].
  static at::Tensor compose(const at::Tensor& causal, const at::Tensor& overlay);
};

}  // namespace tessary::gemma4
