#include "Gemma4/Config/Gemma4UnifiedConfig.h"

#include "Core/Json/Encoder.h"

namespace tessary::gemma4 {

Gemma4UnifiedVisionConfig Gemma4UnifiedVisionConfig::fromJson(const json::Decoder& d) {
  d.requireObject();
  Gemma4UnifiedVisionConfig c;
  c.modelType = d.getOptional<std::string>("model_type").value_or("gemma4_unified_vision");
  c.modelPatchSize = d.getOptional<std::int64_t>("model_patch_size").value_or(48);
  c.patchSize = d.getOptional<std::int64_t>("patch_size").value_or(16);
  c.poolingKernelSize = d.getOptional<std::int64_t>("pooling_kernel_size").value_or(3);
  c.mmEmbedDim = d.getOptional<std::int64_t>("mm_embed_dim").value_or(3840);
  c.mmPosembSize = d.getOptional<std::int64_t>("mm_posemb_size").value_or(1120);
  c.numSoftTokens = d.getOptional<std::int64_t>("num_soft_tokens").value_or(280);
  c.outputProjDims = d.getOptional<std::int64_t>("output_proj_dims").value_or(c.mmEmbedDim);
  c.rmsNormEps = d.getOptional<float>("rms_norm_eps").value_or(1e-6f);
  return c;
}

json::Json Gemma4UnifiedVisionConfig::toJson() const {
  return json::ObjectEncoder()
      .put("model_type", modelType)
      .put("model_patch_size", modelPatchSize)
      .put("patch_size", patchSize)
      .put("pooling_kernel_size", poolingKernelSize)
      .put("mm_embed_dim", mmEmbedDim)
      .put("mm_posemb_size", mmPosembSize)
      .put("num_soft_tokens", numSoftTokens)
      .put("output_proj_dims", outputProjDims)
      .put("rms_norm_eps", rmsNormEps)
      .finish();
}

Gemma4UnifiedAudioConfig Gemma4UnifiedAudioConfig::fromJson(const json::Decoder& d) {
  d.requireObject();
  Gemma4UnifiedAudioConfig c;
  c.modelType = d.getOptional<std::string>("model_type").value_or("gemma4_unified_audio");
  c.audioEmbedDim = d.getOptional<std::int64_t>("audio_embed_dim").value_or(640);
  c.audioSamplesPerToken = d.getOptional<std::int64_t>("audio_samples_per_token").value_or(640);
  c.hiddenSize = d.getOptional<std::int64_t>("hidden_size").value_or(c.audioEmbedDim);
  c.outputProjDims = d.getOptional<std::int64_t>("output_proj_dims").value_or(c.audioEmbedDim);
  c.rmsNormEps = d.getOptional<float>("rms_norm_eps").value_or(1e-6f);
  return c;
}

json::Json Gemma4UnifiedAudioConfig::toJson() const {
  return json::ObjectEncoder()
      .put("model_type", modelType)
      .put("audio_embed_dim", audioEmbedDim)
      .put("audio_samples_per_token", audioSamplesPerToken)
      .put("hidden_size", hiddenSize)
      .put("output_proj_dims", outputProjDims)
      .put("rms_norm_eps", rmsNormEps)
      .finish();
}

Gemma4UnifiedConfig Gemma4UnifiedConfig::fromJson(const json::Decoder& d) {
  Gemma4UnifiedConfig c;
  c.modelType = d.getOptional<std::string>("model_type").value_or("gemma4_unified");
  c.textConfig = d.get<Gemma4TextConfig>("text_config");
  c.visionConfig = d.getOptional<Gemma4UnifiedVisionConfig>("vision_config");
  c.audioConfig = d.getOptional<Gemma4UnifiedAudioConfig>("audio_config");
  c.imageTokenId = d.getOptional<std::int64_t>("image_token_id").value_or(258880);
  c.audioTokenId = d.getOptional<std::int64_t>("audio_token_id").value_or(258881);
  c.videoTokenId = d.getOptional<std::int64_t>("video_token_id").value_or(258884);
  c.boiTokenId = d.getOptional<std::int64_t>("boi_token_id").value_or(255999);
  c.eoiTokenId = d.getOptional<std::int64_t>("eoi_token_id").value_or(258882);
  c.boaTokenId = d.getOptional<std::int64_t>("boa_token_id").value_or(256000);
  // Both spellings are read, so a mistyped one fails even when the other is fine.
  const auto eoaId = d.getOptional<std::int64_t>("eoa_token_id");
  const auto eoaIndex = d.getOptional<std::int64_t>("eoa_token_index");
  c.eoaTokenId = eoaId ? *eoaId : eoaIndex.value_or(258883);
  c.visionSoftTokensPerImage = d.getOptional<std::int64_t>("vision_soft_tokens_per_image").value_or(280);
  c.visionSoftTokensPerVideoFrame =
      d.getOptional<std::int64_t>("vision_soft_tokens_per_video_frame").value_or(70);
  c.tieWordEmbeddings = d.getOptional<bool>("tie_word_embeddings").value_or(true);
  return c;
}

}  // namespace tessary::gemma4
