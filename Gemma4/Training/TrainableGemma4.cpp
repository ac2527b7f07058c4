#include "Gemma4/Training/TrainableGemma4.h"

#include <ATen/ops/tanh.h>

#include <cmath>
#include <set>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

TrainableGemma4Model::TrainableGemma4Model(Gemma4TextConfig config)
    : config_(std::move(config)), layerTypes_(config_.resolvedLayerTypes()) {}

std::shared_ptr<TrainableGemma4Model> TrainableGemma4Model::load(const Gemma4TextConfig& config,
                                                                 const TensorMap& weights, int groupSize) {
  if (auto problem = config.layoutProblem()) throw TessaryError::invalidInput("text configuration: " + *problem);
  std::shared_ptr<TrainableGemma4Model> model(new TrainableGemma4Model(config));
  const std::string root = "language_model.model";
  auto text = std::make_shared<ModuleGroup>();
  const auto embed = TrainableEmbedding::load(weights, root + ".embed_tokens", groupSize);
  if (embed->width() != config.hiddenSize) {
    throw TessaryError::invalidInput("embed_tokens is not " + std::to_string(config.hiddenSize) + " wide");
  }
  text->add("embed_tokens", embed);
  auto layers = std::make_shared<ModuleGroup>();
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) {
    const std::string name = std::to_string(i);
    layers->add(name, std::make_shared<TrainableDecoderLayer>(config, model->layerTypes_[static_cast<std::size_t>(i)],
                                                              weights, root + ".layers." + name, groupSize));
  }
  text->add("layers", layers);
  text->add("norm", loadTrainableNorm(weights, root + ".norm", config.rmsNormEps));
  if (config.hiddenSizePerLayerInput >= 1) {
    text->add("embed_tokens_per_layer", TrainableEmbedding::load(weights, root + ".embed_tokens_per_layer", groupSize));
    text->add("per_layer_model_projection",
              TrainableLinear::load(weights, root + ".per_layer_model_projection", groupSize));
    text->add("per_layer_projection_norm", loadTrainableNorm(weights, root + ".per_layer_projection_norm", config.rmsNormEps));
  }
  auto languageModel = std::make_shared<ModuleGroup>();
  languageModel->add("model", text);
  model->registerChild("language_model", languageModel);

  std::set<std::string> used;
  for (const auto& entry : model->namedParameters()) used.insert(entry.first);
  for (const auto& entry : weights) {
    if (!used.count(entry.first)) throw TessaryError::invalidInput("unexpected weight \"" + entry.first + "\"");
  }

  // Layers past the first shared one attend over the last earlier layer of their kind.
  const std::int64_t firstShared = config.firstKvSharedLayerIdx();
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) {
    std::int64_t owner = i;
    if (firstShared > 0 && i >= firstShared) {
      owner = 0;
      const bool full = model->layerTypes_[static_cast<std::size_t>(i)] == kFullAttention;
      for (std::int64_t j = firstShared - 1; j >= 0; --j) {
        if ((model->layerTypes_[static_cast<std::size_t>(j)] == kFullAttention) == full) {
          owner = j;
          break;
        }
      }
    }
    model->kvOwner_.push_back(owner);
  }
  model->eval();
  return model;
}

TrainableModule& TrainableGemma4Model::textModel() const {
  TrainableModule* text = const_cast<TrainableGemma4Model*>(this)->module("language_model.model");
  if (!text) throw TessaryError::invalidInput("module \"language_model.model\" is missing");
  return *text;
}

const TrainableEmbedding& TrainableGemma4Model::embedTokens() const {
  return typedModule<TrainableEmbedding>(textModel().module("embed_tokens"), "embed_tokens");
}

std::vector<std::string> TrainableGemma4Model::loraLayerPaths() const {
  std::vector<std::string> paths;
  for (std::int64_t i = 0; i < config_.numHiddenLayers; ++i) {
    paths.push_back("language_model.model.layers." + std::to_string(i));
  }
  return paths;
}

std::vector<std::string> TrainableGemma4Model::defaultLoRAKeys(std::size_t layer) const {
  // A layer that attends over an earlier layer's keys and values never runs
  // its own key and value projections.
  const bool ownsKeys = layer < kvOwner_.size() && kvOwner_[layer] == static_cast<std::int64_t>(layer);
  std::vector<std::string> keys{"self_attn.q_proj"};
  if (ownsKeys) {
    keys.push_back("self_attn.k_proj");
    const TrainableModule* self = const_cast<TrainableGemma4Model*>(this)->module(
        "language_model.model.layers." + std::to_string(layer) + ".self_attn.v_proj");
    if (self) keys.push_back("self_attn.v_proj");
  }
  for (const char* key : {"self_attn.o_proj", "mlp.gate_proj", "mlp.up_proj", "mlp.down_proj"}) keys.push_back(key);
  return keys;
}

TrainableForwardOutput TrainableGemma4Model::forwardWithIntermediates(
    const at::Tensor& ids, const std::optional<at::Tensor>& inputsEmbeds) const {
  TrainableModule& text = textModel();
  const Gemma4TextConfig& c = config_;
  at::Tensor h = inputsEmbeds ? inputsEmbeds->to(at::kFloat)
                              : embedTokens().lookup(ids).mul(std::sqrt(static_cast<float>(c.hiddenSize)));
  const std::int64_t length = h.size(1);

  std::optional<at::Tensor> perLayer;
  if (c.hiddenSizePerLayerInput > 0) {
    const std::int64_t layers = c.numHiddenLayers;
    const std::int64_t p = c.hiddenSizePerLayerInput;
    std::vector<std::int64_t> shape = ids.sizes().vec();
    shape.push_back(layers);
    shape.push_back(p);
    const at::Tensor given = typedModule<TrainableEmbedding>(text.module("embed_tokens_per_layer"), "embed_tokens_per_layer")
                                 .lookup(ids)
                                 .mul(std::sqrt(static_cast<float>(p)))
                                 .reshape(shape);
    std::vector<std::int64_t> projected = h.sizes().vec();
    projected.back() = layers;
    projected.push_back(p);
    const at::Tensor proj =
        typedModule<LinearModule>(text.module("per_layer_model_projection"), "per_layer_model_projection")
            .forward(h)
            .mul(std::pow(static_cast<float>(c.hiddenSize), -0.5f))
            .reshape(projected);
    perLayer = typedModule<TrainableRMSNorm>(text.module("per_layer_projection_norm"), "per_layer_projection_norm")
                   .forward(proj)
                   .add(given)
                   .mul(0.70710677f);
  }

  const AttentionMask fullMask = attentionMaskFor(length, 0, std::nullopt, false);
  const AttentionMask slidingMask = attentionMaskFor(length, 0, c.slidingWindow, false);
  TrainableForwardOutput out;
  out.intermediates.resize(static_cast<std::size_t>(c.numHiddenLayers));
  for (std::int64_t i = 0; i < c.numHiddenLayers; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const auto& layer = typedModule<TrainableDecoderLayer>(text.module("layers." + std::to_string(i)), "layers");
    const bool full = layerTypes_[index] == kFullAttention;
    const std::int64_t owner = kvOwner_[index];
    const TrainableKeyValues* shared = owner == i ? nullptr : &out.intermediates[static_cast<std::size_t>(owner)];
    std::optional<at::Tensor> pl;
    if (perLayer) pl = perLayer->select(2, i);
    auto [next, kv] = layer.forward(h, full ? fullMask : slidingMask, pl, shared);
    h = next;
    out.intermediates[index] = kv;
  }
  out.preNormHiddenStates = h;
  out.hiddenStates = typedModule<TrainableRMSNorm>(text.module("norm"), "norm").forward(h);
  at::Tensor logits = embedTokens().asLinear(out.hiddenStates);
  if (c.finalLogitSoftcapping > 0) {
    logits = at::tanh(logits.div(c.finalLogitSoftcapping)).mul(c.finalLogitSoftcapping);
  }
  out.logits = logits;
  return out;
}

at::Tensor TrainableGemma4Model::forward(const at::Tensor& ids) const {
  return forwardWithIntermediates(ids).logits;
}

}  // namespace tessary::gemma4
