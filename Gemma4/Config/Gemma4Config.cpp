#include "Gemma4/Config/Gemma4Config.h"

#include "Core/Json/DecodingError.h"
#include "Core/Json/Encoder.h"
#include "Gemma4/Config/ProcessStreams.h"

namespace tessary::gemma4 {
namespace {

// A tower record that fails to decode costs only that tower: the model still
// loads text-only, and the reason is reported once.
template <class Tower>
std::optional<Tower> decodeTowerOrReport(const json::Decoder& d, const char* key) {
  if (!d.value().contains(key)) return std::nullopt;
  try {
    return d.at(key).as<Tower>();
  } catch (const json::DecodingError& error) {
    writeToStandardError(std::string("[Gemma4Config] ") + key + " present but decode failed (" +
                         error.description() + "); fallback to text-only\n");
    return std::nullopt;
  }
}

}  // namespace

Gemma4Config Gemma4Config::fromJson(const json::Decoder& d) {
  Gemma4Config c;
  c.modelType = d.get<std::string>("model_type");
  c.textConfig = d.value().contains("text_config") ? d.get<Gemma4TextConfig>("text_config")
                                                   : Gemma4TextConfig::fromJson(d);
  c.visionConfig = decodeTowerOrReport<Gemma4VisionConfig>(d, "vision_config");
  c.audioConfig = decodeTowerOrReport<Gemma4AudioConfig>(d, "audio_config");
  c.imageTokenId = d.getOptional<std::int64_t>("image_token_id").value_or(258880);
  c.audioTokenId = d.getOptional<std::int64_t>("audio_token_id").value_or(258881);
  c.videoTokenId = d.getOptional<std::int64_t>("video_token_id").value_or(258884);
  c.boiTokenId = d.getOptional<std::int64_t>("boi_token_id").value_or(255999);
  c.eoiTokenId = d.getOptional<std::int64_t>("eoi_token_id").value_or(258882);
  c.boaTokenId = d.getOptional<std::int64_t>("boa_token_id").value_or(256000);
  c.eoaTokenId = d.getOptional<std::int64_t>("eoa_token_id").value_or(258883);
  c.visionSoftTokensPerImage = d.getOptional<std::int64_t>("vision_soft_tokens_per_image").value_or(280);
  c.tieWordEmbeddings = d.getOptional<bool>("tie_word_embeddings").value_or(true);
  return c;
}

json::Json Gemma4Config::toJson() const {
  return json::ObjectEncoder()
      .put("model_type", modelType)
      .put("text_config", textConfig)
      .putIfPresent("vision_config", visionConfig)
      .putIfPresent("audio_config", audioConfig)
      .put("image_token_id", imageTokenId)
      .put("audio_token_id", audioTokenId)
      .put("video_token_id", videoTokenId)
      .put("boi_token_id", boiTokenId)
      .put("eoi_token_id", eoiTokenId)
      .put("boa_token_id", boaTokenId)
      .put("eoa_token_id", eoaTokenId)
      .put("vision_soft_tokens_per_image", visionSoftTokensPerImage)
      .put("tie_word_embeddings", tieWordEmbeddings)
      .finish();
}

}  // namespace tessary::gemma4
