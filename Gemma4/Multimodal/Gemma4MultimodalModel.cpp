#include "Gemma4/Multimodal/Gemma4MultimodalModel.h"

#include <ATen/ops/where.h>
#include <ATen/ops/zeros_like.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/SoftTokenPlacement.h"

namespace tessary::gemma4 {
Gemma4MultimodalModel Gemma4MultimodalModel::load(const Gemma4Config& config, const TensorMap& weights,
                                                  int groupSize) {
  const WeightReader reader(weights, groupSize);
  Gemma4LanguageModel language(config.textConfig, reader.child("language_model"));
  std::optional<VisionModel> vision;
  std::optional<MultimodalEmbedder> embedder;
  if (config.visionConfig) {
    vision.emplace(*config.visionConfig, reader.child("vision_tower"));
    embedder.emplace(reader.child("embed_vision"), config.visionConfig->hiddenSize,
                     config.textConfig.hiddenSize, config.visionConfig->rmsNormEps);
  }
  const std::vector<std::string> unused = reader.unusedKeys();
  if (!unused.empty()) {
    throw TessaryError::invalidInput("unexpected weight \"" + unused.front() + "\" (" +
                                     std::to_string(unused.size()) + " unused in all)");
  }
  return Gemma4MultimodalModel(config, std::move(language), std::move(vision), std::move(embedder));
}

EmbeddedInputs Gemma4MultimodalModel::getInputEmbeddings(const at::Tensor& idsIn,
                                                         const std::optional<at::Tensor>& pixelValues,
                                                         const std::optional<at::Tensor>&,
                                                         const std::optional<at::Tensor>&) const {
  const at::Tensor ids = idsIn.to(at::kLong);
  const Gemma4TextModel& text = languageModel_.model();
  EmbeddedInputs result;
  result.embeddings = scaledTokenEmbeddings(text, ids);
  if (config_.textConfig.hiddenSizePerLayerInput > 0) {
    const at::Tensor placeholder = ids.eq(config_.imageTokenId).logical_or(ids.eq(config_.audioTokenId));
    result.perLayerInputs = text.lookUpPerLayerInputs(at::where(placeholder, at::zeros_like(ids), ids));
  }
  if (pixelValues && visionTower_ && embedVision_) {
    const at::Tensor source = (*embedVision_)((*visionTower_)(*pixelValues));
    result.embeddings = placeSoftTokens(result.embeddings, ids, config_.imageTokenId, source, "image");
  }
  return result;
}

at::Tensor Gemma4MultimodalModel::operator()(const at::Tensor& ids,
                                             const std::optional<at::Tensor>& pixelValues,
                                             CacheList* cache) const {
  EmbeddedInputs embedded = getInputEmbeddings(ids, pixelValues);
  TextForwardInputs in;
  in.inputsEmbeds = std::move(embedded.embeddings);
  in.perLayerInputs = std::move(embedded.perLayerInputs);
  in.cache = cache;
  return languageModel_(in);
}

}  // namespace tessary::gemma4
