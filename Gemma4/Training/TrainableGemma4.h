// The Gemma 4 text model as a trainable module tree over the runtime's
// kernels. Its parameter paths are the sanitised checkpoint's keys
// ("language_model.model.layers.0.self_attn.q_proj.weight"), so a table
// loads into it and saves from it without renaming. It runs whole
// sequences without a cache, as training does; generation stays with the
// runtime's model.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Training/Layers.h"
#include "Gemma4/Training/TrainableDecoderLayer.h"

namespace tessary::gemma4 {

// What a model must offer to take adapters: its decoder layers in model
// order, with their paths from the model's root.
class LoRAModel {
 public:
  virtual ~LoRAModel() = default;
  virtual std::vector<std::string> loraLayerPaths() const = 0;
  // The projections (paths inside a layer) adapted when a configuration
  // names none: every projection the layer's forward pass uses.
  virtual std::vector<std::string> defaultLoRAKeys(std::size_t layer) const = 0;
};

struct TrainableForwardOutput {
  at::Tensor logits;               // [B, T, vocabulary], soft-capped
  at::Tensor hiddenStates;         // after the final norm
  at::Tensor preNormHiddenStates;  // before it
  std::vector<TrainableKeyValues> intermediates;  // one per layer
};

// The root module: "language_model" -> "model" -> embeddings, layers, norms.
class TrainableGemma4Model final : public TrainableModule, public LoRAModel {
 public:
  // `weights` keyed as the sanitised checkpoint; every entry must be used.
  // Throws TessaryError: notFound for a missing weight, invalidInput for an
  // unexpected or misshapen one, unsupported for mixture-of-experts layers.
  static std::shared_ptr<TrainableGemma4Model> load(const Gemma4TextConfig& config, const TensorMap& weights,
                                                     int groupSize);

  std::string kind() const override { return "Gemma4LLMModel"; }
  // ids [B, T] -> logits [B, T, vocabulary].
  at::Tensor forward(const at::Tensor& ids) const;
  // With the hidden states and each layer's keys and values. `inputsEmbeds`
  // (unscaled) replaces the lookup of the ids when given; the ids still pick
  // the per-layer inputs.
  TrainableForwardOutput forwardWithIntermediates(const at::Tensor& ids,
                                                  const std::optional<at::Tensor>& inputsEmbeds = std::nullopt) const;

  std::vector<std::string> loraLayerPaths() const override;
  std::vector<std::string> defaultLoRAKeys(std::size_t layer) const override;
  const Gemma4TextConfig& config() const { return config_; }
  const TrainableEmbedding& embedTokens() const;

 private:
  explicit TrainableGemma4Model(Gemma4TextConfig config);
  TrainableModule& textModel() const;

  Gemma4TextConfig config_;
  std::vector<std::string> layerTypes_;
  std::vector<std::int64_t> kvOwner_;  // per layer: the layer whose keys and values it attends over
};

}  // namespace tessary::gemma4
