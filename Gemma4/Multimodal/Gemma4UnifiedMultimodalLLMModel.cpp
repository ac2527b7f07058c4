#include "Gemma4/Multimodal/Gemma4UnifiedMultimodalLLMModel.h"

#include <ATen/ops/cat.h>
#include <ATen/ops/empty.h>

#include <algorithm>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/SoftTokenPlacement.h"
#include "Gemma4/Text/WeightSanitizer.h"

namespace tessary::gemma4 {

Gemma4UnifiedMultimodalLLMModel::Gemma4UnifiedMultimodalLLMModel(Gemma4UnifiedConfig config)
    : config_(std::move(config)),
      modelType_(config_.modelType),
      kvHeads_(static_cast<std::size_t>(std::max<std::int64_t>(0, config_.textConfig.numHiddenLayers)),
               config_.textConfig.numKeyValueHeads) {}

const Gemma4LanguageModel& Gemma4UnifiedMultimodalLLMModel::languageModel() const {
  if (!languageModel_) throw TessaryError::invalidInput("the model's weights are not loaded");
  return *languageModel_;
}

std::optional<at::Tensor> Gemma4UnifiedMultimodalLLMModel::makeVisionTokenMask(
    const at::Tensor& idsIn) const {
  const at::Tensor ids = idsIn.dim() == 1 ? idsIn.reshape({1, -1}) : idsIn;
  if (ids.dim() < 2 || ids.size(1) <= 1) return std::nullopt;
  const at::Tensor vision = ids.eq(config_.imageTokenId).logical_or(ids.eq(config_.videoTokenId));
  const std::int64_t audio = ids.eq(config_.audioTokenId).sum().item<std::int64_t>();
  const std::int64_t visual = vision.sum().item<std::int64_t>();
  if (visual > 0 && audio == 0) return vision;
  return std::nullopt;
}

at::Tensor Gemma4UnifiedMultimodalLLMModel::patchSoftTokens(
    const at::Tensor& patches, const std::optional<at::Tensor>& positionIds,
    const std::optional<std::vector<std::int64_t>>& valid, const char* what) const {
  if (!visionEmbedder_ || !embedVision_) {
    throw TessaryError::unsupported(
        std::string("this Gemma 4 checkpoint has no vision embedder for the pending ") + what);
  }
  if (!positionIds)
    throw TessaryError::invalidInput(std::string("the pending ") + what + " have no position ids");
  const at::Tensor x = (*embedVision_)((*visionEmbedder_)(patches, positionIds));  // [entries, N, width]
  const std::int64_t entries = x.size(0);
  const std::int64_t positions = x.size(1);
  std::vector<std::int64_t> counts =
      valid ? *valid : std::vector<std::int64_t>(static_cast<std::size_t>(entries), positions);
  if (static_cast<std::int64_t>(counts.size()) != entries) {
    throw TessaryError::invalidInput(std::string("the pending ") + what + " give " +
                                     std::to_string(counts.size()) + " valid-patch counts for " +
                                     std::to_string(entries) + " entries");
  }
  std::vector<at::Tensor> taken;
  for (std::int64_t i = 0; i < entries; ++i) {
    const std::int64_t count = counts[static_cast<std::size_t>(i)];
    if (count > positions) {
      throw TessaryError::invalidInput(std::string("a valid-patch count of ") + std::to_string(count) +
                                       " exceeds the " + std::to_string(positions) + " embedded positions");
    }
    if (count > 0) taken.push_back(x.select(0, i).narrow(0, 0, count));
  }
  if (taken.empty()) return at::empty({1, 0, x.size(2)}, x.options());
  return at::cat(taken, 0).unsqueeze(0);
}

std::optional<at::Tensor> Gemma4UnifiedMultimodalLLMModel::embedWithPendingInputs(
    const at::Tensor& idsIn) const {
  PendingUnifiedInputs& p = pending_;
  if (p.empty()) return std::nullopt;
  const at::Tensor ids = idsIn.to(at::kLong);
  at::Tensor e = scaledTokenEmbeddings(languageModel().model(), ids);

  // Every group is merged before any is cleared, so a refused input loses nothing.
  if (p.pixelPatches) {
    const at::Tensor source = patchSoftTokens(*p.pixelPatches, p.imagePositionIds, p.validPatches, "images");
    e = placeSoftTokens(e, ids, config_.imageTokenId, source.to(e.scalar_type()), "image");
  }
  if (p.videoFramePatches) {
    const at::Tensor source =
        patchSoftTokens(*p.videoFramePatches, p.videoFramePositionIds, p.videoValidPatches, "video frames");
    e = placeSoftTokens(e, ids, config_.videoTokenId, source.to(e.scalar_type()), "video");
  }
  if (p.audioFeatures) {
    if (!embedAudio_)
      throw TessaryError::unsupported("this Gemma 4 checkpoint has no audio embedder for the pending audio");
    at::Tensor x = (*embedAudio_)(*p.audioFeatures);
    if (p.audioMask && x.dim() >= 2) {
      const std::int64_t k =
          std::min<std::int64_t>(x.size(1), p.audioMask->to(at::kBool).sum().item<std::int64_t>());
      if (k < x.size(1)) x = x.narrow(1, 0, k);
    }
    e = placeSoftTokens(e, ids, config_.audioTokenId, x.to(e.scalar_type()), "audio");
  }

  if (p.pixelPatches) {
    p.pixelPatches.reset();
    p.imagePositionIds.reset();
    p.validPatches.reset();
  }
  if (p.videoFramePatches) {
    p.videoFramePatches.reset();
    p.videoFramePositionIds.reset();
    p.videoValidPatches.reset();
  }
  if (p.audioFeatures) {
    p.audioFeatures.reset();
    p.audioMask.reset();
  }
  return e;
}

TextForwardInputs Gemma4UnifiedMultimodalLLMModel::inputsFor(const at::Tensor& ids, CacheList* cache) const {
  TextForwardInputs in;
  in.cache = cache;
  in.visionTokenMask = makeVisionTokenMask(ids);
  if (std::optional<at::Tensor> embedded = embedWithPendingInputs(ids)) {
    in.inputsEmbeds = std::move(*embedded);
  } else {
    in.inputs = ids.to(at::kLong);
  }
  return in;
}

at::Tensor Gemma4UnifiedMultimodalLLMModel::operator()(const at::Tensor& ids, CacheList* cache) const {
  return languageModel()(inputsFor(ids, cache));
}

LanguageForwardOutput Gemma4UnifiedMultimodalLLMModel::forwardWithIntermediates(const at::Tensor& ids,
                                                                                CacheList* cache) const {
  return languageModel().forwardWithIntermediates(inputsFor(ids, cache));
}

CacheList Gemma4UnifiedMultimodalLLMModel::newCache(const std::optional<GenerateParameters>&) const {
  return makeCaches(config_.textConfig, std::nullopt);
}

TensorMap Gemma4UnifiedMultimodalLLMModel::sanitize(const TensorMap& weights) const {
  return WeightSanitizer::sanitize(weights, config_.visionConfig.has_value(), config_.audioConfig.has_value(),
                                   false);
}

void Gemma4UnifiedMultimodalLLMModel::loadWeights(const TensorMap& weights, int groupSize) {
  const WeightReader reader(weights, groupSize);
  const std::int64_t textWidth = config_.textConfig.hiddenSize;
  Gemma4LanguageModel language(config_.textConfig, reader.child("language_model"));
  std::optional<Gemma4UnifiedVisionEmbedder> vision;
  std::optional<MultimodalEmbedder> imageEmbedder;
  if (config_.visionConfig) {
    const Gemma4UnifiedVisionConfig& visionConfig = *config_.visionConfig;
    if (visionConfig.outputProjDims != visionConfig.mmEmbedDim) {
      throw TessaryError::unsupported(
          "the unified patch embedder yields " + std::to_string(visionConfig.mmEmbedDim) +
          " values, but output_proj_dims asks for " + std::to_string(visionConfig.outputProjDims));
    }
    vision.emplace(visionConfig, reader.child("vision_embedder"));
    imageEmbedder.emplace(reader.child("embed_vision"), visionConfig.outputProjDims, textWidth,
                          visionConfig.rmsNormEps);
  }
  std::optional<MultimodalEmbedder> audioEmbedder;
  if (config_.audioConfig) {
    audioEmbedder.emplace(reader.child("embed_audio"), config_.audioConfig->outputProjDims, textWidth,
                          config_.audioConfig->rmsNormEps);
  }
  const std::vector<std::string> unused = reader.unusedKeys();
  if (!unused.empty()) {
    throw TessaryError::invalidInput("unexpected weight \"" + unused.front() + "\" (" +
                                     std::to_string(unused.size()) + " unused in all)");
  }
  languageModel_.emplace(std::move(language));
  visionEmbedder_ = std::move(vision);
  embedVision_ = std::move(imageEmbedder);
  embedAudio_ = std::move(audioEmbedder);
}

PreparedInput Gemma4UnifiedMultimodalLLMModel::prepare(const PreparedInput& input) const {
  if (input.tokens.defined() && input.tokens.dim() > 0 && input.tokens.size(0) == 0) {
    return {at::empty({0}, at::kInt), std::nullopt};
  }
  return input;
}

std::vector<const Gemma4DecoderLayer*> Gemma4UnifiedMultimodalLLMModel::loraLayers() const {
  std::vector<const Gemma4DecoderLayer*> layers;
  if (!languageModel_) return layers;
  for (const Gemma4DecoderLayer& layer : languageModel_->model().layers()) layers.push_back(&layer);
  return layers;
}

}  // namespace tessary::gemma4
