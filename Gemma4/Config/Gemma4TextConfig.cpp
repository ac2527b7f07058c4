#include "Gemma4/Config/Gemma4TextConfig.h"

#include "Core/Json/Encoder.h"

namespace tessary::gemma4 {

json::Json RoPEParameters::toJson() const {
  return json::ObjectEncoder()
      .put("rope_theta", ropeTheta)
      .put("rope_type", ropeType)
      .putIfPresent("partial_rotary_factor", partialRotaryFactor)
      .finish();
}

RoPEParameters RoPEParameters::fromJson(const json::Decoder& d) {
  d.requireObject();
  RoPEParameters p;
  p.ropeTheta = d.get<float>("rope_theta");
  p.ropeType = d.get<std::string>("rope_type");
  p.partialRotaryFactor = d.getOptional<float>("partial_rotary_factor");
  return p;
}

namespace {

std::optional<std::map<std::string, RoPEParameters>> decodeRoPEMap(const json::Decoder& d) {
  auto member = d.optional("rope_parameters");
  if (!member) return std::nullopt;
  member->requireObject();
  std::map<std::string, RoPEParameters> result;
  for (const auto& [kind, value] : member->value().items()) {
    result.emplace(kind, member->at(kind).as<RoPEParameters>());
  }
  return result;
}

}  // namespace

Gemma4TextConfig Gemma4TextConfig::fromJson(const json::Decoder& d) {
  Gemma4TextConfig c;
  c.modelType = d.get<std::string>("model_type");
  c.hiddenSize = d.get<std::int64_t>("hidden_size");
  c.numHiddenLayers = d.get<std::int64_t>("num_hidden_layers");
  c.intermediateSize = d.get<std::int64_t>("intermediate_size");
  c.numAttentionHeads = d.get<std::int64_t>("num_attention_heads");
  c.headDim = d.get<std::int64_t>("head_dim");
  c.globalHeadDim = d.getOptional<std::int64_t>("global_head_dim").value_or(0);
  c.rmsNormEps = d.getOptional<float>("rms_norm_eps").value_or(1e-6f);
  c.vocabSize = d.get<std::int64_t>("vocab_size");
  c.numKeyValueHeads = d.get<std::int64_t>("num_key_value_heads");
  c.numGlobalKeyValueHeads = d.getOptional<std::int64_t>("num_global_key_value_heads");
  c.numKvSharedLayers = d.getOptional<std::int64_t>("num_kv_shared_layers").value_or(0);
  c.hiddenSizePerLayerInput = d.getOptional<std::int64_t>("hidden_size_per_layer_input").value_or(0);
  c.vocabSizePerLayerInput = d.getOptional<std::int64_t>("vocab_size_per_layer_input").value_or(0);
  c.slidingWindow = d.getOptional<std::int64_t>("sliding_window").value_or(512);
  c.slidingWindowPattern = d.getOptional<std::int64_t>("sliding_window_pattern").value_or(5);
  c.maxPositionEmbeddings = d.getOptional<std::int64_t>("max_position_embeddings").value_or(131072);
  c.ropeParameters = decodeRoPEMap(d);
  c.finalLogitSoftcapping = d.getOptional<float>("final_logit_softcapping").value_or(30.0f);
  c.layerTypes = d.getOptional<std::vector<std::string>>("layer_types");
  c.attentionBias = d.getOptional<bool>("attention_bias").value_or(false);
  c.attentionKEqV = d.getOptional<bool>("attention_k_eq_v").value_or(false);
  c.useDoubleWideMlp = d.getOptional<bool>("use_double_wide_mlp").value_or(false);
  c.enableMoeBlock = d.getOptional<bool>("enable_moe_block").value_or(false);
  c.numExperts = d.getOptional<std::int64_t>("num_experts");
  c.topKExperts = d.getOptional<std::int64_t>("top_k_experts");
  c.moeIntermediateSize = d.getOptional<std::int64_t>("moe_intermediate_size").value_or(0);
  c.tieWordEmbeddings = d.getOptional<bool>("tie_word_embeddings").value_or(true);
  return c;
}

json::Json Gemma4TextConfig::toJson() const {
  json::ObjectEncoder e;
  e.put("model_type", modelType)
      .put("hidden_size", hiddenSize)
      .put("num_hidden_layers", numHiddenLayers)
      .put("intermediate_size", intermediateSize)
      .put("num_attention_heads", numAttentionHeads)
      .put("head_dim", headDim)
      .put("global_head_dim", globalHeadDim)
      .put("rms_norm_eps", rmsNormEps)
      .put("vocab_size", vocabSize)
      .put("num_key_value_heads", numKeyValueHeads)
      .putIfPresent("num_global_key_value_heads", numGlobalKeyValueHeads)
      .put("num_kv_shared_layers", numKvSharedLayers)
      .put("hidden_size_per_layer_input", hiddenSizePerLayerInput)
      .put("vocab_size_per_layer_input", vocabSizePerLayerInput)
      .put("sliding_window", slidingWindow)
      .put("sliding_window_pattern", slidingWindowPattern)
      .put("max_position_embeddings", maxPositionEmbeddings);
  if (ropeParameters) {
    json::Json map = json::Json::object();
    for (const auto& [kind, parameters] : *ropeParameters) map[kind] = parameters.toJson();
    e.put("rope_parameters", map);
  }
  e.put("final_logit_softcapping", finalLogitSoftcapping)
      .putIfPresent("layer_types", layerTypes)
      .put("attention_bias", attentionBias)
      .put("attention_k_eq_v", attentionKEqV)
      .put("use_double_wide_mlp", useDoubleWideMlp)
      .put("enable_moe_block", enableMoeBlock)
      .putIfPresent("num_experts", numExperts)
      .putIfPresent("top_k_experts", topKExperts)
      .put("moe_intermediate_size", moeIntermediateSize)
      .put("tie_word_embeddings", tieWordEmbeddings);
  return e.finish();
}

std::vector<std::string> Gemma4TextConfig::resolvedLayerTypes() const {
  if (layerTypes) return *layerTypes;
  std::vector<std::string> result;
  if (numHiddenLayers <= 0) return result;
  // A pattern below 1 has no full layer to place; every layer is then sliding.
  const std::int64_t period = slidingWindowPattern;
  result.reserve(static_cast<std::size_t>(numHiddenLayers));
  for (std::int64_t i = 0; i < numHiddenLayers; ++i) {
    const bool full = period >= 1 && i % period == period - 1;
    result.emplace_back(full ? kFullAttention : kSlidingAttention);
  }
  return result;
}

const RoPEParameters* Gemma4TextConfig::ropeEntry(const std::string& layerType) const {
  if (!ropeParameters || ropeParameters->empty()) return nullptr;
  const std::string kind = layerType == kFullAttention ? kFullAttention : kSlidingAttention;
  const auto found = ropeParameters->find(kind);
  return found == ropeParameters->end() ? nullptr : &found->second;
}

float Gemma4TextConfig::ropeTheta(const std::string& layerType) const {
  const RoPEParameters* entry = ropeEntry(layerType);
  return entry ? entry->ropeTheta : 10000.0f;
}

std::string Gemma4TextConfig::ropeType(const std::string& layerType) const {
  const RoPEParameters* entry = ropeEntry(layerType);
  return entry ? entry->ropeType : std::string("default");
}

float Gemma4TextConfig::fullAttentionPartialRotaryFactor() const {
  const RoPEParameters* entry = ropeEntry(kFullAttention);
  return entry && entry->partialRotaryFactor ? *entry->partialRotaryFactor : 1.0f;
}

std::optional<std::string> Gemma4TextConfig::layoutProblem() const {
  if (numHiddenLayers < 0) return "num_hidden_layers is negative";
  if (numKvSharedLayers < 0 || numKvSharedLayers > numHiddenLayers) {
    return "num_kv_shared_layers must lie between 0 and num_hidden_layers";
  }
  if (layerTypes) {
    if (static_cast<std::int64_t>(layerTypes->size()) < numHiddenLayers) {
      return "layer_types has fewer entries than num_hidden_layers";
    }
  } else if (slidingWindowPattern < 1 && numHiddenLayers > 0) {
    return "sliding_window_pattern must be at least 1";
  }
  return std::nullopt;
}

}  // namespace tessary::gemma4
