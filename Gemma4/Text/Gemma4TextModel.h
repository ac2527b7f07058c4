// The text decoder stack (embeddings, per-layer inputs, masks, the layer
// loop with key-value sharing, final norm) and the language model that puts
// the tied, optionally soft-capped output head on top.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Gemma4/Text/Gemma4Caches.h"
#include "Gemma4/Text/Gemma4DecoderLayer.h"

namespace tessary::gemma4 {

// One cache per non-shared layer for one generation; entries may be null.
using CacheList = std::vector<std::unique_ptr<KVCache>>;

struct LayerIntermediate {
  at::Tensor keys;
  at::Tensor values;
  std::int64_t offset = 0;
};

struct TextForwardOutput {
  at::Tensor hidden;         // after the final norm
  at::Tensor preNormHidden;  // before it
  std::vector<std::optional<LayerIntermediate>> intermediates;  // one per layer when collected
};

struct LanguageForwardOutput {
  at::Tensor logits;
  at::Tensor hiddenStates;
  at::Tensor preNormHiddenStates;
  std::vector<std::optional<LayerIntermediate>> intermediates;
};

// The arguments of a forward pass; `cache` is updated in place.
struct TextForwardInputs {
  std::optional<at::Tensor> inputs{};         // token ids [B, T]
  std::optional<at::Tensor> inputsEmbeds{};   // [B, T, hidden], used unscaled
  CacheList* cache = nullptr;
  std::optional<at::Tensor> perLayerInputs{};  // [B, T, L, P]
  std::optional<at::Tensor> visionTokenMask{};  // bool [B, T]
};

// RMS norm whose learned weight is used as stored.
class RMSNormZeroShift {
 public:
  RMSNormZeroShift(at::Tensor weight, float eps) : weight_(std::move(weight)), eps_(eps) {}
  at::Tensor operator()(const at::Tensor& x) const;
  const at::Tensor& weight() const { return weight_; }
  float eps() const { return eps_; }

 private:
  at::Tensor weight_;
  float eps_;
};

// (x · Wᵀ) × scalar.
class ScaledLinear {
 public:
  ScaledLinear(Linear linear, float scalar) : linear_(std::move(linear)), scalar_(scalar) {}
  at::Tensor operator()(const at::Tensor& x) const { return linear_(x).mul(scalar_); }

 private:
  Linear linear_;
  float scalar_;
};

class Gemma4TextModel {
 public:
  // `weights` points at "language_model.model". Throws TessaryError for an
  // impossible layout or a missing or misshapen weight.
  Gemma4TextModel(const Gemma4TextConfig& config, const WeightReader& weights);

  at::Tensor operator()(const TextForwardInputs& in) const;
  TextForwardOutput forwardCollectingIntermediates(const TextForwardInputs& in) const;

  // ids [...] -> [..., L, P].
  at::Tensor lookUpPerLayerInputs(const at::Tensor& ids) const;
  // h [..., hidden] -> [..., L, P].
  at::Tensor combinePerLayerInputs(const at::Tensor& h, const std::optional<at::Tensor>& given) const;

  const Gemma4TextConfig& config() const { return config_; }
  const Embedding& embedTokens() const { return embedTokens_; }
  const std::vector<Gemma4DecoderLayer>& layers() const { return layers_; }
  const std::vector<std::int64_t>& layerIdxToCacheIdx() const { return layerIdxToCacheIdx_; }
  std::int64_t firstFullCacheIdx() const { return firstFullCacheIdx_; }
  std::int64_t firstSlidingCacheIdx() const { return firstSlidingCacheIdx_; }

 private:
  TextForwardOutput run(const TextForwardInputs& in, bool collect) const;

  Gemma4TextConfig config_;
  std::int64_t numHiddenLayers_;
  std::int64_t hiddenSizePerLayerInput_;
  std::int64_t firstKvSharedLayerIdx_;
  std::vector<std::string> layerTypes_;
  std::vector<std::int64_t> layerIdxToCacheIdx_;
  std::int64_t firstFullCacheIdx_ = 0;
  std::int64_t firstSlidingCacheIdx_ = 0;
  float embedScale_;
  float embedTokensPerLayerScale_;
  float perLayerInputScale_ = 0.70710677f;
  Embedding embedTokens_;
  std::vector<Gemma4DecoderLayer> layers_;
  at::Tensor norm_;
  std::optional<Embedding> embedTokensPerLayer_;
  std::optional<ScaledLinear> perLayerModelProjection_;
  std::optional<RMSNormZeroShift> perLayerProjectionNorm_;
};

class Gemma4LanguageModel {
 public:
  // `weights` points at "language_model".
  Gemma4LanguageModel(const Gemma4TextConfig& config, const WeightReader& weights);

  // Logits [B, T, vocabSize].
  at::Tensor operator()(const TextForwardInputs& in) const;
  LanguageForwardOutput forwardWithIntermediates(const TextForwardInputs& in) const;

  TurboQuantViability turboQuantViable(float bits) const { return turboQuantViability(config_, bits); }
  CacheList makeCache(std::optional<float> kvBits) const { return makeCaches(config_, kvBits); }

  const Gemma4TextConfig& config() const { return config_; }
  std::optional<float> finalLogitSoftcapping() const { return finalLogitSoftcapping_; }
  const Gemma4TextModel& model() const { return model_; }

 private:
  at::Tensor head(const at::Tensor& hidden) const;

  Gemma4TextConfig config_;
  std::optional<float> finalLogitSoftcapping_;
  Gemma4TextModel model_;
};

}  // namespace tessary::gemma4
