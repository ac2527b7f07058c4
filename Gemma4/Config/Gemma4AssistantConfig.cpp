#include "Gemma4/Config/Gemma4AssistantConfig.h"

#include "Core/Json/Encoder.h"

namespace tessary::gemma4 {

Gemma4AssistantConfig Gemma4AssistantConfig::fromJson(const json::Decoder& d) {
  Gemma4AssistantConfig c;
  c.modelType = d.get<std::string>("model_type");
  c.textConfig = d.get<Gemma4TextConfig>("text_config");
  c.backboneHiddenSize = d.get<std::int64_t>("backbone_hidden_size");
  c.numCentroids = d.getOptional<std::int64_t>("num_centroids").value_or(0);
  c.centroidIntermediateTopK = d.getOptional<std::int64_t>("centroid_intermediate_top_k").value_or(0);
  c.useOrderedEmbeddings = d.getOptional<bool>("use_ordered_embeddings").value_or(false);
  c.tieWordEmbeddings = d.getOptional<bool>("tie_word_embeddings").value_or(true);
  c.imageTokenId = d.getOptional<std::int64_t>("image_token_id").value_or(258880);
  c.audioTokenId = d.getOptional<std::int64_t>("audio_token_id").value_or(258881);
  c.boiTokenId = d.getOptional<std::int64_t>("boi_token_id").value_or(255999);
  c.eoiTokenId = d.getOptional<std::int64_t>("eoi_token_id").value_or(258882);
  c.boaTokenId = d.getOptional<std::int64_t>("boa_token_id").value_or(256000);
  c.eoaTokenId = d.getOptional<std::int64_t>("eoa_token_id").value_or(258883);
  return c;
}

json::Json Gemma4AssistantConfig::toJson() const {
  return json::ObjectEncoder()
      .put("model_type", modelType)
      .put("text_config", textConfig)
      .put("backbone_hidden_size", backboneHiddenSize)
      .put("num_centroids", numCentroids)
      .put("centroid_intermediate_top_k", centroidIntermediateTopK)
      .put("use_ordered_embeddings", useOrderedEmbeddings)
      .put("tie_word_embeddings", tieWordEmbeddings)
      .put("image_token_id", imageTokenId)
      .put("audio_token_id", audioTokenId)
      .put("boi_token_id", boiTokenId)
      .put("eoi_token_id", eoiTokenId)
      .put("boa_token_id", boaTokenId)
      .put("eoa_token_id", eoaTokenId)
      .finish();
}

}  // namespace tessary::gemma4
