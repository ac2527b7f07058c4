// One block of the text decoder: pre-normalised attention with a residual,
// then a gated MLP (plus routed experts in mixture-of-experts models) with a
// residual, an optional per-layer input injection and a learned scalar.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Gemma4/Text/Gemma4Attention.h"

namespace tessary::gemma4 {

// down(GELU(gate(x)) * up(x)), tanh-approximated GELU.
class Gemma4MLP {
 public:
  // Width intermediateSize, doubled on the key-value-shared layers when the
  // configuration asks for a double-wide MLP.
  static std::int64_t widthFor(const Gemma4TextConfig& config, std::int64_t layerIdx);
  Gemma4MLP(const Gemma4TextConfig& config, std::int64_t layerIdx, const WeightReader& weights);
  at::Tensor operator()(const at::Tensor& x) const;
  std::int64_t width() const { return gateProj_.outputWidth(); }

 private:
  Linear gateProj_;
  Linear upProj_;
  Linear downProj_;
};

// Chooses topK of numExperts experts per token.
class Gemma4Router {
 public:
  Gemma4Router(const Gemma4TextConfig& config, const WeightReader& weights);
  // x [B, T, hidden] -> (indices [B, T, topK] int64, weights [B, T, topK]).
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& x) const;
  std::int64_t numExperts() const { return numExperts_; }
  std::int64_t topK() const { return topK_; }

 private:
  std::int64_t numExperts_;
  std::int64_t topK_;
  float rootSize_;
  float eps_;
  Linear proj_;
  at::Tensor scale_;
  at::Tensor perExpertScale_;
};

// A gated linear unit per expert, applied to the tokens routed to it.
class SwitchGLU {
 public:
  SwitchGLU(std::vector<Linear> gate, std::vector<Linear> up, std::vector<Linear> down);
  // x [N, hidden], indices [N, k] -> [N, k, hidden].
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& indices) const;
  std::int64_t numExperts() const { return static_cast<std::int64_t>(gate_.size()); }

 private:
  std::vector<Linear> gate_;
  std::vector<Linear> up_;
  std::vector<Linear> down_;
};

class Gemma4Experts {
 public:
  Gemma4Experts(const Gemma4TextConfig& config, const WeightReader& weights);
  // x [B, T, hidden] -> [B, T, hidden], the experts' outputs weighted.
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& topKIndices, const at::Tensor& topKWeights) const;

 private:
  SwitchGLU switchGlu_;
};

class Gemma4DecoderLayer {
 public:
  // `weights` points at "layers.<layerIdx>".
  Gemma4DecoderLayer(const Gemma4TextConfig& config, std::int64_t layerIdx, bool kvSharedOnly,
                     const WeightReader& weights);

  // Returns the attention's keys, values and offset unchanged.
  AttentionOutput operator()(const at::Tensor& x, const AttentionMask& mask, KVCache* cache,
                             const std::optional<at::Tensor>& perLayerInput = std::nullopt,
                             const std::optional<KeyValues>& sharedKV = std::nullopt,
                             std::optional<std::int64_t> kvOffset = std::nullopt) const;

  std::int64_t layerIdx() const { return layerIdx_; }
  const Gemma4Attention& selfAttention() const { return selfAttn_; }
  const Gemma4MLP& mlp() const { return mlp_; }
  bool hasExperts() const { return experts_.has_value(); }
  bool hasPerLayerInput() const { return perLayerInputGate_.has_value(); }

 private:
  at::Tensor norm(const at::Tensor& x, const at::Tensor& weight) const;

  std::int64_t layerIdx_;
  float eps_;
  Gemma4Attention selfAttn_;
  Gemma4MLP mlp_;
  at::Tensor inputLayernorm_;
  at::Tensor postAttentionLayernorm_;
  at::Tensor preFeedforwardLayernorm_;
  at::Tensor postFeedforwardLayernorm_;
  std::optional<Gemma4Router> router_;
  std::optional<Gemma4Experts> experts_;
  std::optional<at::Tensor> postFeedforwardLayernorm1_;
  std::optional<at::Tensor> preFeedforwardLayernorm2_;
  std::optional<at::Tensor> postFeedforwardLayernorm2_;
  std::optional<Linear> perLayerInputGate_;
  std::optional<Linear> perLayerProjection_;
  std::optional<at::Tensor> postPerLayerInputNorm_;
  at::Tensor layerScalar_;
};

}  // namespace tessary::gemma4
