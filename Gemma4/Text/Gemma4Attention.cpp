#include "Gemma4/Text/Gemma4Attention.h"

#include <ATen/ops/cat.h>
#include <ATen/ops/cumsum.h>
#include <ATen/ops/full.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Cache/TurboQuantKVCache.h"
#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Text/Fatal.h"

namespace tessary::gemma4 {
namespace {

std::string layerTypeAt(const Gemma4TextConfig& config, std::int64_t layerIdx) {
  const std::vector<std::string> kinds = config.resolvedLayerTypes();
  if (layerIdx < 0 || layerIdx >= static_cast<std::int64_t>(kinds.size())) {
    throw TessaryError::invalidInput("layer " + std::to_string(layerIdx) + " has no attention kind");
  }
  return kinds[static_cast<std::size_t>(layerIdx)];
}

RoPEWrapper makeRope(const Gemma4TextConfig& config, const std::string& layerType, std::int64_t headDim) {
  const std::string kind = layerType == kFullAttention ? kFullAttention : kSlidingAttention;
  const std::string ropeType = config.ropeType(kind);
  const float partial = ropeType == "proportional" ? config.fullAttentionPartialRotaryFactor() : 1.0f;
  return RoPEFactory::create(headDim, config.ropeTheta(kind), false, ropeType, partial, 1.0f);
}

}  // namespace

Gemma4Attention::Gemma4Attention(const Gemma4TextConfig& config, std::int64_t layerIdx, bool kvSharedOnly,
                                 const WeightReader& weights)
    : layerIdx_(layerIdx),
      layerType_(layerTypeAt(config, layerIdx)),
      isSliding_(layerType_ == kSlidingAttention),
      headDim_(!isSliding_ && config.globalHeadDim > 0 ? config.globalHeadDim : config.headDim),
      numHeads_(config.numAttentionHeads),
      numKVHeads_(config.attentionKEqV && !isSliding_ && config.numGlobalKeyValueHeads
                      ? *config.numGlobalKeyValueHeads
                      : config.numKeyValueHeads),
      useKEqV_(config.attentionKEqV && !isSliding_),
      isKvSharedLayer_(config.firstKvSharedLayerIdx() > 0 && layerIdx >= config.firstKvSharedLayerIdx()),
      kvSharedOnly_(kvSharedOnly),
      eps_(config.rmsNormEps),
      qProj_(weights.linear("q_proj")),
      oProj_(weights.linear("o_proj")),
      qNorm_(weights.normWeight("q_norm")),
      rope_(makeRope(config, layerType_, headDim_)) {
  if (!kvSharedOnly) {
    kProj_ = weights.linear("k_proj");
    if (!useKEqV_) vProj_ = weights.linear("v_proj");
    kNorm_ = weights.normWeight("k_norm");
    hasVNorm_ = true;
  }
  if (qProj_.outputWidth() != numHeads_ * headDim_ || oProj_.inputWidth() != numHeads_ * headDim_) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "\": query or output projection does not match " +
                                     std::to_string(numHeads_) + " heads of " + std::to_string(headDim_));
  }
  if (kProj_ && kProj_->outputWidth() != numKVHeads_ * headDim_) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "\": key projection does not match " +
                                     std::to_string(numKVHeads_) + " heads of " + std::to_string(headDim_));
  }
}

KeyValues Gemma4Attention::computeKV(const at::Tensor& x, std::int64_t batch, std::int64_t length) const {
  if (!kProj_ || !kNorm_ || !hasVNorm_) {
    fatalError("computeKV appele sur une couche kvSharedOnly — sharedKV doit etre fourni externe");
  }
  return normaliseKV((*kProj_)(x), useKEqV_ ? std::nullopt : std::optional<at::Tensor>((*vProj_)(x)), batch, length);
}

KeyValues Gemma4Attention::normaliseKV(const at::Tensor& projectedKeys, const std::optional<at::Tensor>& projectedValues,
                                       std::int64_t batch, std::int64_t length) const {
  const at::Tensor k = projectedKeys.reshape({batch, length, numKVHeads_, headDim_});
  const at::Tensor v = projectedValues ? projectedValues->reshape({batch, length, numKVHeads_, headDim_}) : k;
  const at::Tensor keys = rmsNorm(k, *kNorm_, eps_).permute({0, 2, 1, 3});
  const at::Tensor values = rmsNorm(v, std::nullopt, eps_).permute({0, 2, 1, 3});
  return {keys, values};
}

AttentionOutput Gemma4Attention::operator()(const at::Tensor& x, const AttentionMask& mask, KVCache* cache,
                                            const std::optional<KeyValues>& sharedKV,
                                            std::optional<std::int64_t> kvOffset) const {
  const std::int64_t batch = x.size(0);
  const std::int64_t length = x.size(1);
  // A layer that stores its own keys and values projects all three from x in one pass.
  const bool ownsKV = !sharedKV && !(isKvSharedLayer_ && cache);
  std::vector<const Linear*> projections = {&qProj_};
  if (ownsKV) {
    if (!kProj_ || !kNorm_ || !hasVNorm_) {
      fatalError("computeKV appele sur une couche kvSharedOnly — sharedKV doit etre fourni externe");
    }
    projections.push_back(&*kProj_);
    if (!useKEqV_) projections.push_back(&*vProj_);
  }
  const std::vector<at::Tensor> projected = applyEach(x, projections);
  const at::Tensor queries =
      rmsNorm(projected[0].reshape({batch, length, numHeads_, headDim_}), qNorm_, eps_).permute({0, 2, 1, 3});

  AttentionOutput result;
  at::Tensor attention;
  auto* compressed = dynamic_cast<TurboQuantKVCache*>(cache);
  if (sharedKV) {
    result.offset = kvOffset.value_or(0);
    attention = scaledDotProductAttention(rotate(queries, result.offset), sharedKV->first, sharedKV->second,
                                          1.0f, mask);
    result.kv = *sharedKV;
  } else if (isKvSharedLayer_ && cache) {
    // The owning layer has already appended this call's positions.
    result.offset = cache->offset() - length;
    const at::Tensor q = rotate(queries, result.offset);
    const std::vector<at::Tensor> state = cache->state();
    if (compressed) {
      attention = compressed->quantizedAttention(q, 1.0f);
      result.kv = {state.at(0), state.at(1)};
    } else if (state.size() > 1) {
      attention = scaledDotProductAttention(q, state[0], state[1], 1.0f, mask);
      result.kv = {state[0], state[1]};
    } else {
      auto [keys, values] = computeKV(x, batch, length);
      keys = rotate(keys, result.offset);
      attention = attendWithCache(q, keys, values, cache, 1.0f, mask);
      result.kv = {keys, values};
    }
  } else {
    auto [keys, values] = normaliseKV(projected[1], useKEqV_ ? std::nullopt : std::optional<at::Tensor>(projected[2]),
                                      batch, length);
    result.offset = cache ? cache->offset() : 0;
    const at::Tensor q = rotate(queries, result.offset);
    keys = rotate(keys, result.offset);
    if (compressed) {
      compressed->update(keys, values);
      attention = compressed->quantizedAttention(q, 1.0f);
    } else {
      attention = attendWithCache(q, keys, values, cache, 1.0f, mask);
    }
    result.kv = {keys, values};
  }
  result.output = oProj_(attention.permute({0, 2, 1, 3}).reshape({batch, length, -1}));
  return result;
}

at::Tensor Gemma4BidirectionalMask::blockSequenceIds(const at::Tensor& visionMask) {
  const at::Tensor mask = visionMask.to(at::kBool);
  const at::Tensor previous =
      at::cat({at::zeros({mask.size(0), 1}, mask.options()), mask.slice(1, 0, mask.size(1) - 1)}, 1);
  const at::Tensor starts = mask.logical_and(previous.logical_not()).to(at::kInt);
  const at::Tensor counts = at::cumsum(starts, 1, at::kInt);
  return at::where(mask, counts.sub(1), at::full({}, -1, at::kInt));
}

at::Tensor Gemma4BidirectionalMask::overlay(const at::Tensor& blockSequenceIds) {
  const at::Tensor rows = blockSequenceIds.unsqueeze(2);
  const at::Tensor cols = blockSequenceIds.unsqueeze(1);
  return rows.eq(cols).logical_and(rows.ne(-1));
}

at::Tensor Gemma4BidirectionalMask::compose(const at::Tensor& causal, const at::Tensor& overlay) {
  return causal.unsqueeze(0).logical_or(overlay);
}

}  // namespace tessary::gemma4
