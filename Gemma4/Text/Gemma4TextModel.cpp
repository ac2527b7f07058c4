#include "Gemma4/Text/Gemma4TextModel.h"

#include <ATen/ops/tanh.h>

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Text/Fatal.h"

namespace tessary::gemma4 {
namespace {

Gemma4TextConfig checkedLayout(const Gemma4TextConfig& config) {
  if (auto problem = config.layoutProblem()) throw TessaryError::invalidInput("text configuration: " + *problem);
  return config;
}

// The library's mask builder: the mask for T new positions after what the cache holds.
AttentionMask maskFor(std::int64_t length, KVCache* cache, std::optional<std::int64_t> window) {
  if (cache) return cache->makeMask(length, window, false);
  return attentionMaskFor(length, 0, window, false);
}

KVCache* cacheAt(CacheList* caches, std::int64_t index) {
  if (!caches || index < 0 || index >= static_cast<std::int64_t>(caches->size())) return nullptr;
  return (*caches)[static_cast<std::size_t>(index)].get();
}

}  // namespace

at::Tensor RMSNormZeroShift::operator()(const at::Tensor& x) const {
  return rmsNorm(x, weight_, eps_);
}

Gemma4TextModel::Gemma4TextModel(const Gemma4TextConfig& config, const WeightReader& weights)
    : config_(checkedLayout(config)),
      numHiddenLayers_(config.numHiddenLayers),
      hiddenSizePerLayerInput_(config.hiddenSizePerLayerInput),
      firstKvSharedLayerIdx_(config.firstKvSharedLayerIdx()),
      layerTypes_(config.resolvedLayerTypes()),
      embedScale_(std::sqrt(static_cast<float>(config.hiddenSize))),
      embedTokensPerLayerScale_(std::sqrt(static_cast<float>(std::max<std::int64_t>(0, config.hiddenSizePerLayerInput)))),
      embedTokens_(weights.embedding("embed_tokens")),
      norm_(weights.normWeight("norm")) {
  for (std::int64_t i = 0; i < firstKvSharedLayerIdx_; ++i) layerIdxToCacheIdx_.push_back(i);
  auto kindOf = [&](std::int64_t i) {
    return layerTypes_[static_cast<std::size_t>(i)] == kFullAttention ? kFullAttention : kSlidingAttention;
  };
  for (std::int64_t i = firstKvSharedLayerIdx_; i < numHiddenLayers_; ++i) {
    std::int64_t owner = 0;
    for (std::int64_t j = firstKvSharedLayerIdx_ - 1; j >= 0; --j) {
      if (std::string(kindOf(j)) == kindOf(i)) {
        owner = j;
        break;
      }
    }
    layerIdxToCacheIdx_.push_back(owner);
  }
  bool fullFound = false, slidingFound = false;
  for (std::int64_t i = 0; i < firstKvSharedLayerIdx_; ++i) {
    const std::string& kind = layerTypes_[static_cast<std::size_t>(i)];
    if (kind == kFullAttention && !fullFound) firstFullCacheIdx_ = i, fullFound = true;
    if (kind == kSlidingAttention && !slidingFound) firstSlidingCacheIdx_ = i, slidingFound = true;
  }
  if (embedTokens_.width() != config.hiddenSize) {
    throw TessaryError::invalidInput("embed_tokens is not " + std::to_string(config.hiddenSize) + " wide");
  }
  const WeightReader layerWeights = weights.child("layers");
  layers_.reserve(static_cast<std::size_t>(numHiddenLayers_));
  for (std::int64_t i = 0; i < numHiddenLayers_; ++i) {
    layers_.emplace_back(config_, i, false, layerWeights.child(std::to_string(i)));
  }
  if (hiddenSizePerLayerInput_ >= 1) {
    embedTokensPerLayer_ = weights.embedding("embed_tokens_per_layer");
    perLayerModelProjection_.emplace(weights.linear("per_layer_model_projection"),
                                     std::pow(static_cast<float>(config.hiddenSize), -0.5f));
    perLayerProjectionNorm_.emplace(weights.normWeight("per_layer_projection_norm"), config.rmsNormEps);
    if (embedTokensPerLayer_->width() != numHiddenLayers_ * hiddenSizePerLayerInput_) {
      throw TessaryError::invalidInput("embed_tokens_per_layer is not " +
                                       std::to_string(numHiddenLayers_ * hiddenSizePerLayerInput_) + " wide");
    }
  }
}

at::Tensor Gemma4TextModel::lookUpPerLayerInputs(const at::Tensor& ids) const {
  if (!embedTokensPerLayer_) fatalError("embed_tokens_per_layer non disponible");
  std::vector<std::int64_t> shape = ids.sizes().vec();
  shape.push_back(numHiddenLayers_);
  shape.push_back(hiddenSizePerLayerInput_);
  return (*embedTokensPerLayer_)(ids).mul(embedTokensPerLayerScale_).reshape(shape);
}

at::Tensor Gemma4TextModel::combinePerLayerInputs(const at::Tensor& h, const std::optional<at::Tensor>& given) const {
  if (!perLayerModelProjection_ || !perLayerProjectionNorm_) fatalError("per_layer_model_projection non disponible");
  std::vector<std::int64_t> shape = h.sizes().vec();
  shape.back() = numHiddenLayers_;
  shape.push_back(hiddenSizePerLayerInput_);
  at::Tensor p = (*perLayerProjectionNorm_)((*perLayerModelProjection_)(h).reshape(shape));
  if (given) p = p.add(*given).mul(perLayerInputScale_);
  return p;
}

TextForwardOutput Gemma4TextModel::run(const TextForwardInputs& in, bool collect) const {
  at::Tensor h;
  if (in.inputsEmbeds) {
    h = in.inputsEmbeds->to(at::kFloat);
  } else if (in.inputs) {
    h = embedTokens_(*in.inputs).mul(embedScale_);
  } else {
    fatalError("inputs ou inputsEmbeds requis");
  }
  const std::int64_t length = h.size(1);

  std::optional<at::Tensor> perLayer;
  if (hiddenSizePerLayerInput_ > 0 && (in.inputs || in.perLayerInputs)) {
    perLayer = combinePerLayerInputs(h, in.perLayerInputs ? *in.perLayerInputs : lookUpPerLayerInputs(*in.inputs));
  }

  CacheList* caches = in.cache;
  const std::optional<std::int64_t> window = config_.slidingWindow;
  AttentionMask fullMask = maskFor(length, cacheAt(caches, firstFullCacheIdx_), std::nullopt);
  AttentionMask slidingMask = maskFor(length, cacheAt(caches, firstSlidingCacheIdx_), window);
  if (in.visionTokenMask && length > 1) {
    const at::Tensor overlay =
        Gemma4BidirectionalMask::overlay(Gemma4BidirectionalMask::blockSequenceIds(*in.visionTokenMask));
    fullMask = AttentionMask::fromArray(
        Gemma4BidirectionalMask::compose(causalMask(length, 0, std::nullopt), overlay).unsqueeze(1));
    slidingMask = AttentionMask::fromArray(
        Gemma4BidirectionalMask::compose(causalMask(length, 0, window), overlay).unsqueeze(1));
  }

  std::vector<std::optional<LayerIntermediate>> intermediates;
  if (collect) intermediates.resize(static_cast<std::size_t>(numHiddenLayers_));
  for (std::int64_t i = 0; i < numHiddenLayers_; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::int64_t owner = layerIdxToCacheIdx_[index];
    KVCache* cache = cacheAt(caches, owner);
    const AttentionMask& mask = layerTypes_[index] == kFullAttention ? fullMask : slidingMask;
    std::optional<at::Tensor> pl;
    if (perLayer) pl = perLayer->select(2, i);
    std::optional<KeyValues> sharedKV;
    std::optional<std::int64_t> kvOffset;
    if (collect && !caches && firstKvSharedLayerIdx_ > 0 && i >= firstKvSharedLayerIdx_ &&
        intermediates[static_cast<std::size_t>(owner)]) {
      const LayerIntermediate& source = *intermediates[static_cast<std::size_t>(owner)];
      sharedKV = KeyValues{source.keys, source.values};
      kvOffset = source.offset;
    }
    AttentionOutput out = layers_[index](h, mask, cache, pl, sharedKV, kvOffset);
    h = out.output;
    if (collect) intermediates[index] = LayerIntermediate{out.kv.first, out.kv.second, out.offset};
  }
  TextForwardOutput result;
  result.preNormHidden = h;
  result.hidden = rmsNorm(h, norm_, config_.rmsNormEps);
  result.intermediates = std::move(intermediates);
  return result;
}

at::Tensor Gemma4TextModel::operator()(const TextForwardInputs& in) const {
  return run(in, firstKvSharedLayerIdx_ < numHiddenLayers_).hidden;
}

TextForwardOutput Gemma4TextModel::forwardCollectingIntermediates(const TextForwardInputs& in) const {
  return run(in, true);
}

Gemma4LanguageModel::Gemma4LanguageModel(const Gemma4TextConfig& config, const WeightReader& weights)
    : config_(config),
      finalLogitSoftcapping_(config.finalLogitSoftcapping > 0 ? std::optional<float>(config.finalLogitSoftcapping)
                                                              : std::nullopt),
      model_(config, weights.child("model")) {}

at::Tensor Gemma4LanguageModel::head(const at::Tensor& hidden) const {
  at::Tensor logits = model_.embedTokens().asLinear(hidden);
  if (finalLogitSoftcapping_) logits = at::tanh(logits.div(*finalLogitSoftcapping_)).mul(*finalLogitSoftcapping_);
  return logits;
}

at::Tensor Gemma4LanguageModel::operator()(const TextForwardInputs& in) const {
  return head(model_(in));
}

LanguageForwardOutput Gemma4LanguageModel::forwardWithIntermediates(const TextForwardInputs& in) const {
  TextForwardOutput out = model_.forwardCollectingIntermediates(in);
  return {head(out.hidden), out.hidden, out.preNormHidden, std::move(out.intermediates)};
}

}  // namespace tessary::gemma4
