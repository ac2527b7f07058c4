#include "Gemma4/Embedding/EmbeddingGemmaConfig.h"

#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Json/JsonText.h"

namespace tessary::gemma4 {
namespace {

template <class T>
T valueOr(const json::Value& object, const char* key, T fallback) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  if (!found->is_number()) throw TessaryError::invalidInput(std::string("config.json: \"") + key + "\" is not a number");
  return found->get<T>();
}

}  // namespace

EmbeddingGemmaConfig EmbeddingGemmaConfig::fromJSON(std::string_view text) {
  json::Value root;
  try {
    root = json::parse(text);
  } catch (const std::exception& e) {
    throw TessaryError::invalidInput(std::string("config.json is not JSON: ") + e.what());
  }
  if (!root.is_object()) throw TessaryError::invalidInput("config.json is not an object");
  // Some exports nest the text stack's settings.
  const json::Value& c = root.contains("text_config") && root["text_config"].is_object() ? root["text_config"] : root;

  EmbeddingGemmaConfig config;
  config.hiddenSize = valueOr(c, "hidden_size", config.hiddenSize);
  config.intermediateSize = valueOr(c, "intermediate_size", config.intermediateSize);
  config.numHiddenLayers = valueOr(c, "num_hidden_layers", config.numHiddenLayers);
  config.numAttentionHeads = valueOr(c, "num_attention_heads", config.numAttentionHeads);
  config.numKeyValueHeads = valueOr(c, "num_key_value_heads", config.numKeyValueHeads);
  config.headDim = valueOr(c, "head_dim", config.headDim);
  config.vocabSize = valueOr(c, "vocab_size", config.vocabSize);
  config.maxPositionEmbeddings = valueOr(c, "max_position_embeddings", config.maxPositionEmbeddings);
  config.slidingWindow = valueOr(c, "sliding_window", config.slidingWindow);
  config.queryPreAttnScalar = valueOr(c, "query_pre_attn_scalar", config.queryPreAttnScalar);
  config.rmsNormEps = valueOr(c, "rms_norm_eps", config.rmsNormEps);
  config.ropeTheta = valueOr(c, "rope_theta", config.ropeTheta);
  config.ropeLocalBaseFreq = valueOr(c, "rope_local_base_freq", config.ropeLocalBaseFreq);

  if (config.hiddenSize <= 0 || config.numHiddenLayers <= 0 || config.numAttentionHeads <= 0 ||
      config.numKeyValueHeads <= 0 || config.headDim <= 0 || config.headDim % 2 != 0 ||
      config.numAttentionHeads % config.numKeyValueHeads != 0 || config.vocabSize <= 0 ||
      config.maxPositionEmbeddings <= 0 || config.slidingWindow <= 0 || config.queryPreAttnScalar <= 0)
    throw TessaryError::invalidInput("config.json describes an impossible encoder");

  if (const auto types = c.find("layer_types"); types != c.end() && types->is_array()) {
    for (const auto& type : *types) config.slidingLayers.push_back(type.is_string() && type.get<std::string>() == "sliding_attention");
  } else {
    const std::int64_t pattern = valueOr<std::int64_t>(c, "sliding_window_pattern", 6);
    for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) config.slidingLayers.push_back(pattern <= 0 || (i + 1) % pattern != 0);
  }
  if (static_cast<std::int64_t>(config.slidingLayers.size()) != config.numHiddenLayers)
    throw TessaryError::invalidInput("config.json: \"layer_types\" does not name every layer");

  if (const auto q = root.find("quantization"); q != root.end() && q->is_object())
    config.quantizationGroupSize = valueOr<int>(*q, "group_size", 64);
  return config;
}

}  // namespace tessary::gemma4
