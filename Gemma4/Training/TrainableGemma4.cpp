#include "Gemma4/Training/TrainableGemma4.h"

#include <ATen/ops/gelu.h>
#include <ATen/ops/tanh.h>

#include <cmath>
#include <set>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/RoPE.h"
#include "Gemma4/Training/Differentiable.h"

namespace tessary::gemma4 {
namespace {

std::shared_ptr<TrainableRMSNorm> loadNorm(const TensorMap& weights, const std::string& prefix, float eps) {
  return std::make_shared<TrainableRMSNorm>(requiredWeight(weights, prefix + ".weight"), eps);
}

template <class T>
const T& typed(const TrainableModule* module, const std::string& what) {
  const auto* typedModule = dynamic_cast<const T*>(module);
  if (!typedModule) throw TessaryError::invalidInput("module \"" + what + "\" is missing or of another kind");
  return *typedModule;
}

class ModuleWithChildren : public TrainableModule {
 protected:
  const LinearModule& linear(const std::string& name) const { return typed<LinearModule>(child(name), name); }
  const TrainableRMSNorm& norm(const std::string& name) const { return typed<TrainableRMSNorm>(child(name), name); }
  bool has(const std::string& name) const { return child(name) != nullptr; }
};

at::Tensor geluTanh(const at::Tensor& x) {
  return at::gelu(x, "tanh");
}

// The pair frequencies the runtime's rotary layer of this attention kind turns with.
std::vector<float> inverseFrequenciesFor(const Gemma4TextConfig& config, const std::string& layerType,
                                         std::int64_t headDim) {
  const std::string kind = layerType == kFullAttention ? kFullAttention : kSlidingAttention;
  const std::string ropeType = config.ropeType(kind);
  const float base = config.ropeTheta(kind);
  std::vector<float> inverse;
  if (ropeType == "proportional") {
    const ProportionalRoPE rope(headDim, false, base, 1.0f, config.fullAttentionPartialRotaryFactor());
    if (rope.freqs()) {
      for (float f : *rope.freqs()) inverse.push_back(1.0f / f);
    }
    return inverse;
  }
  for (std::int64_t i = 0; i < headDim / 2; ++i) {
    const double exponent = static_cast<double>(2 * i) / static_cast<double>(headDim);
    inverse.push_back(static_cast<float>(std::pow(static_cast<double>(base), -exponent)));
  }
  return inverse;
}

class TrainableMLP final : public ModuleWithChildren {
 public:
  TrainableMLP(const TensorMap& weights, const std::string& prefix, int groupSize) {
    for (const char* name : {"gate_proj", "up_proj", "down_proj"}) {
      registerChild(name, TrainableLinear::load(weights, prefix + "." + name, groupSize));
    }
  }
  std::string kind() const override { return "Gemma4MLP"; }
  at::Tensor forward(const at::Tensor& x) const {
    return linear("down_proj").forward(geluTanh(linear("gate_proj").forward(x)).mul(linear("up_proj").forward(x)));
  }
};

}  // namespace

class TrainableAttention final : public ModuleWithChildren {
 public:
  TrainableAttention(const Gemma4TextConfig& config, const std::string& layerType, const TensorMap& weights,
                     const std::string& prefix, int groupSize)
      : sliding_(layerType == kSlidingAttention),
        headDim_(!sliding_ && config.globalHeadDim > 0 ? config.globalHeadDim : config.headDim),
        numHeads_(config.numAttentionHeads),
        numKVHeads_(config.attentionKEqV && !sliding_ && config.numGlobalKeyValueHeads
                        ? *config.numGlobalKeyValueHeads
                        : config.numKeyValueHeads),
        kEqV_(config.attentionKEqV && !sliding_),
        eps_(config.rmsNormEps),
        inverseFrequencies_(inverseFrequenciesFor(config, layerType, headDim_)) {
    registerChild("q_proj", TrainableLinear::load(weights, prefix + ".q_proj", groupSize));
    registerChild("k_proj", TrainableLinear::load(weights, prefix + ".k_proj", groupSize));
    if (!kEqV_) registerChild("v_proj", TrainableLinear::load(weights, prefix + ".v_proj", groupSize));
    registerChild("o_proj", TrainableLinear::load(weights, prefix + ".o_proj", groupSize));
    registerChild("q_norm", loadNorm(weights, prefix + ".q_norm", eps_));
    registerChild("k_norm", loadNorm(weights, prefix + ".k_norm", eps_));
    if (linear("q_proj").outputWidth() != numHeads_ * headDim_ || linear("o_proj").inputWidth() != numHeads_ * headDim_ ||
        linear("k_proj").outputWidth() != numKVHeads_ * headDim_) {
      throw TessaryError::invalidInput("\"" + prefix + "\": projections do not match the heads");
    }
  }

  std::string kind() const override { return "Gemma4Attention"; }

  // Attends over its own keys and values, or over `shared` ones.
  std::pair<at::Tensor, TrainableKeyValues> forward(const at::Tensor& x, const AttentionMask& mask,
                                                    const TrainableKeyValues* shared) const {
    const std::int64_t batch = x.size(0);
    const std::int64_t length = x.size(1);
    const at::Tensor queries =
        norm("q_norm").forward(linear("q_proj").forward(x).reshape({batch, length, numHeads_, headDim_}))
            .permute({0, 2, 1, 3});
    TrainableKeyValues kv;
    if (shared) {
      kv = *shared;
    } else {
      const at::Tensor k = linear("k_proj").forward(x).reshape({batch, length, numKVHeads_, headDim_});
      const at::Tensor v =
          kEqV_ ? k : linear("v_proj").forward(x).reshape({batch, length, numKVHeads_, headDim_});
      kv.keys = rotate(norm("k_norm").forward(k).permute({0, 2, 1, 3}), 0);
      kv.values = differentiableRmsNorm(v, std::nullopt, eps_).permute({0, 2, 1, 3});
      kv.offset = 0;
    }
    const at::Tensor attention = scaledDotProductAttention(rotate(queries, kv.offset), kv.keys, kv.values, 1.0f, mask);
    const at::Tensor out = linear("o_proj").forward(attention.permute({0, 2, 1, 3}).reshape({batch, length, -1}));
    return {out, kv};
  }

 private:
  at::Tensor rotate(const at::Tensor& x, std::int64_t offset) const {
    return differentiableRotary(x, false, inverseFrequencies_, offset, 1.0f);
  }

  bool sliding_;
  std::int64_t headDim_;
  std::int64_t numHeads_;
  std::int64_t numKVHeads_;
  bool kEqV_;
  float eps_;
  std::vector<float> inverseFrequencies_;
};

class TrainableDecoderLayer final : public ModuleWithChildren {
 public:
  TrainableDecoderLayer(const Gemma4TextConfig& config, const std::string& layerType, const TensorMap& weights,
                        const std::string& prefix, int groupSize) {
    if (config.enableMoeBlock) {
      throw TessaryError::unsupported("training mixture-of-experts layers is not supported");
    }
    const float eps = config.rmsNormEps;
    registerChild("self_attn",
                  std::make_shared<TrainableAttention>(config, layerType, weights, prefix + ".self_attn", groupSize));
    registerChild("mlp", std::make_shared<TrainableMLP>(weights, prefix + ".mlp", groupSize));
    for (const char* name : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                             "post_feedforward_layernorm"}) {
      registerChild(name, loadNorm(weights, prefix + "." + name, eps));
    }
    if (config.hiddenSizePerLayerInput >= 1) {
      registerChild("per_layer_input_gate", TrainableLinear::load(weights, prefix + ".per_layer_input_gate", groupSize));
      registerChild("per_layer_projection", TrainableLinear::load(weights, prefix + ".per_layer_projection", groupSize));
      registerChild("post_per_layer_input_norm", loadNorm(weights, prefix + ".post_per_layer_input_norm", eps));
    }
    registerParameter("layer_scalar", requiredWeight(weights, prefix + ".layer_scalar").to(at::kFloat).clone(), true);
  }

  std::string kind() const override { return "Gemma4DecoderLayer"; }

  std::pair<at::Tensor, TrainableKeyValues> forward(const at::Tensor& x, const AttentionMask& mask,
                                                    const std::optional<at::Tensor>& perLayerInput,
                                                    const TrainableKeyValues* shared) const {
    const auto& attention = typed<TrainableAttention>(child("self_attn"), "self_attn");
    auto [a, kv] = attention.forward(norm("input_layernorm").forward(x), mask, shared);
    const at::Tensor h = x.add(norm("post_attention_layernorm").forward(a));
    const auto& mlp = typed<TrainableMLP>(child("mlp"), "mlp");
    const at::Tensor f = mlp.forward(norm("pre_feedforward_layernorm").forward(h));
    at::Tensor y = h.add(norm("post_feedforward_layernorm").forward(f));
    if (has("per_layer_input_gate") && perLayerInput) {
      const at::Tensor gated = geluTanh(linear("per_layer_input_gate").forward(y)).mul(*perLayerInput);
      y = y.add(norm("post_per_layer_input_norm").forward(linear("per_layer_projection").forward(gated)));
    }
    return {y.mul(parameter("layer_scalar")), kv};
  }
};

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
  text->add("norm", loadNorm(weights, root + ".norm", config.rmsNormEps));
  if (config.hiddenSizePerLayerInput >= 1) {
    text->add("embed_tokens_per_layer", TrainableEmbedding::load(weights, root + ".embed_tokens_per_layer", groupSize));
    text->add("per_layer_model_projection",
              TrainableLinear::load(weights, root + ".per_layer_model_projection", groupSize));
    text->add("per_layer_projection_norm", loadNorm(weights, root + ".per_layer_projection_norm", config.rmsNormEps));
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
  return typed<TrainableEmbedding>(textModel().module("embed_tokens"), "embed_tokens");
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
    const at::Tensor given = typed<TrainableEmbedding>(text.module("embed_tokens_per_layer"), "embed_tokens_per_layer")
                                 .lookup(ids)
                                 .mul(std::sqrt(static_cast<float>(p)))
                                 .reshape(shape);
    std::vector<std::int64_t> projected = h.sizes().vec();
    projected.back() = layers;
    projected.push_back(p);
    const at::Tensor proj =
        typed<LinearModule>(text.module("per_layer_model_projection"), "per_layer_model_projection")
            .forward(h)
            .mul(std::pow(static_cast<float>(c.hiddenSize), -0.5f))
            .reshape(projected);
    perLayer = typed<TrainableRMSNorm>(text.module("per_layer_projection_norm"), "per_layer_projection_norm")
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
    const auto& layer = typed<TrainableDecoderLayer>(text.module("layers." + std::to_string(i)), "layers");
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
  out.hiddenStates = typed<TrainableRMSNorm>(text.module("norm"), "norm").forward(h);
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
