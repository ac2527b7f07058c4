#include "Gemma4/Config/Gemma4TowerConfigs.h"

#include <any>

#include "Core/Json/Encoder.h"

namespace tessary::gemma4 {

const Gemma4AudioConfig& Gemma4AudioConfig::defaults() {
  static const Gemma4AudioConfig value{};
  return value;
}

Gemma4AudioConfig Gemma4AudioConfig::fromJson(const json::Decoder& d) {
  d.requireObject();
  Gemma4AudioConfig c;
  c.hiddenSize = d.get<std::int64_t>("hidden_size");
  c.numHiddenLayers = d.get<std::int64_t>("num_hidden_layers");
  c.numAttentionHeads = d.get<std::int64_t>("num_attention_heads");
  c.hiddenAct = d.get<std::string>("hidden_act");
  c.subsamplingConvChannels = d.get<std::vector<std::int64_t>>("subsampling_conv_channels");
  c.convKernelSize = d.get<std::int64_t>("conv_kernel_size");
  c.residualWeight = d.get<float>("residual_weight");
  c.attentionChunkSize = d.get<std::int64_t>("attention_chunk_size");
  c.attentionContextLeft = d.get<std::int64_t>("attention_context_left");
  c.attentionContextRight = d.get<std::int64_t>("attention_context_right");
  c.attentionLogitCap = d.get<float>("attention_logit_cap");
  c.attentionInvalidLogitsValue = d.get<float>("attention_invalid_logits_value");
  c.useClippedLinears = d.get<bool>("use_clipped_linears");
  c.rmsNormEps = d.get<float>("rms_norm_eps");
  c.gradientClipping = d.get<float>("gradient_clipping");
  c.outputProjDims = d.getOptional<std::int64_t>("output_proj_dims");
  return c;
}

json::Json Gemma4AudioConfig::toJson() const {
  return json::ObjectEncoder()
      .put("hidden_size", hiddenSize)
      .put("num_hidden_layers", numHiddenLayers)
      .put("num_attention_heads", numAttentionHeads)
      .put("hidden_act", hiddenAct)
      .put("subsampling_conv_channels", subsamplingConvChannels)
      .put("conv_kernel_size", convKernelSize)
      .put("residual_weight", residualWeight)
      .put("attention_chunk_size", attentionChunkSize)
      .put("attention_context_left", attentionContextLeft)
      .put("attention_context_right", attentionContextRight)
      .put("attention_logit_cap", attentionLogitCap)
      .put("attention_invalid_logits_value", attentionInvalidLogitsValue)
      .put("use_clipped_linears", useClippedLinears)
      .put("rms_norm_eps", rmsNormEps)
      .put("gradient_clipping", gradientClipping)
      .putIfPresent("output_proj_dims", outputProjDims)
      .finish();
}

const Gemma4VisionConfig& Gemma4VisionConfig::defaults() {
  static const Gemma4VisionConfig value{};
  return value;
}

float Gemma4VisionConfig::ropeTheta() const {
  if (!ropeParameters || ropeParameters->empty()) return 100.0f;
  const auto found = ropeParameters->find("rope_theta");
  if (found == ropeParameters->end()) return 100.0f;
  const std::any& held = found->second.value();
  if (const auto* v = std::any_cast<double>(&held)) return static_cast<float>(*v);
  if (const auto* v = std::any_cast<float>(&held)) return *v;
  if (const auto* v = std::any_cast<std::int64_t>(&held)) return static_cast<float>(*v);
  if (const auto* v = std::any_cast<int>(&held)) return static_cast<float>(*v);
  if (const auto* v = std::any_cast<bool>(&held)) return *v ? 1.0f : 0.0f;
  return 100.0f;
}

Gemma4VisionConfig Gemma4VisionConfig::fromJson(const json::Decoder& d) {
  d.requireObject();
  Gemma4VisionConfig c;
  c.modelType = d.get<std::string>("model_type");
  c.hiddenSize = d.get<std::int64_t>("hidden_size");
  c.intermediateSize = d.get<std::int64_t>("intermediate_size");
  c.numHiddenLayers = d.get<std::int64_t>("num_hidden_layers");
  c.numAttentionHeads = d.get<std::int64_t>("num_attention_heads");
  c.numKeyValueHeads = d.get<std::int64_t>("num_key_value_heads");
  c.headDim = d.get<std::int64_t>("head_dim");
  c.globalHeadDim = d.get<std::int64_t>("global_head_dim");
  c.rmsNormEps = d.get<float>("rms_norm_eps");
  c.maxPositionEmbeddings = d.get<std::int64_t>("max_position_embeddings");
  c.patchSize = d.get<std::int64_t>("patch_size");
  c.poolingKernelSize = d.get<std::int64_t>("pooling_kernel_size");
  c.positionEmbeddingSize = d.get<std::int64_t>("position_embedding_size");
  c.defaultOutputLength = d.get<std::int64_t>("default_output_length");
  c.useClippedLinears = d.get<bool>("use_clipped_linears");
  c.standardize = d.get<bool>("standardize");
  if (auto member = d.optional("rope_parameters")) {
    member->requireObject();
    std::map<std::string, AnyCodable> parameters;
    for (const auto& item : member->value().items()) {
      parameters.emplace(item.key(), AnyCodable::fromJson(json::Decoder(item.value())));
    }
    c.ropeParameters = std::move(parameters);
  }
  return c;
}

json::Json Gemma4VisionConfig::toJson() const {
  json::ObjectEncoder e;
  e.put("model_type", modelType)
      .put("hidden_size", hiddenSize)
      .put("intermediate_size", intermediateSize)
      .put("num_hidden_layers", numHiddenLayers)
      .put("num_attention_heads", numAttentionHeads)
      .put("num_key_value_heads", numKeyValueHeads)
      .put("head_dim", headDim)
      .put("global_head_dim", globalHeadDim)
      .put("rms_norm_eps", rmsNormEps)
      .put("max_position_embeddings", maxPositionEmbeddings)
      .put("patch_size", patchSize)
      .put("pooling_kernel_size", poolingKernelSize)
      .put("position_embedding_size", positionEmbeddingSize)
      .put("default_output_length", defaultOutputLength)
      .put("use_clipped_linears", useClippedLinears)
      .put("standardize", standardize);
  if (ropeParameters) {
    json::Json map = json::Json::object();
    for (const auto& [key, value] : *ropeParameters) map[key] = value.toJson();
    e.put("rope_parameters", map);
  }
  return e.finish();
}

}  // namespace tessary::gemma4
