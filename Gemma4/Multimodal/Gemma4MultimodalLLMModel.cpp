#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/empty.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>
#include <ATen/ops/zeros_like.h>

#include <algorithm>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/SoftTokenPlacement.h"
#include "Gemma4/Text/WeightSanitizer.h"

namespace tessary::gemma4 {
namespace {

constexpr std::int64_t kDefaultVideoSoftTokensPerFrame = 70;

bool hasKeyWithPrefix(const TensorMap& weights, const std::string& prefix) {
  const auto found = weights.lower_bound(prefix);
  return found != weights.end() && found->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Gemma4MultimodalLLMModel::Gemma4MultimodalLLMModel(Gemma4Config config)
    : config_(std::move(config)),
      modelType_(config_.modelType),
      kvHeads_(static_cast<std::size_t>(std::max<std::int64_t>(0, config_.textConfig.numHiddenLayers)),
               config_.textConfig.numKeyValueHeads) {}

const Gemma4LanguageModel& Gemma4MultimodalLLMModel::languageModel() const {
  if (!languageModel_) throw TessaryError::invalidInput("the model's weights are not loaded");
  return *languageModel_;
}

AudioInputReport Gemma4MultimodalLLMModel::setPendingAudio(std::span<const float> samples16kMono) {
  AudioInput input = makeAudioInput(samples16kMono);
  pending_.audioFeatures = input.features.features;
  pending_.audioMask = input.features.mask;
  return input.report;
}

at::Tensor Gemma4MultimodalLLMModel::visionSoftTokens(const at::Tensor& batch,
                                                      std::optional<std::int64_t> keep,
                                                      const char* what) const {
  if (!visionTower_ || !embedVision_) {
    throw TessaryError::unsupported(
        std::string("this Gemma 4 checkpoint has no vision tower for the pending ") + what);
  }
  if (batch.dim() < 1 || batch.size(0) == 0) {
    throw TessaryError::invalidInput(std::string("the pending ") + what + " hold no entries");
  }
  // One entry at a time: each image or frame is pooled on its own patch grid.
  std::vector<at::Tensor> parts;
  parts.reserve(static_cast<std::size_t>(batch.size(0)));
  for (std::int64_t i = 0; i < batch.size(0); ++i) {
    at::Tensor tokens = (*embedVision_)((*visionTower_)(batch.narrow(0, i, 1)));
    if (keep) tokens = tokens.narrow(1, 0, *keep);
    parts.push_back(tokens);
  }
  return at::cat(parts, 1);
}

std::optional<EmbeddedInputs> Gemma4MultimodalLLMModel::embedWithPendingInputs(
    const at::Tensor& idsIn) const {
  PendingMultimodalInputs& p = pending_;
  if (p.empty()) return std::nullopt;
  const Gemma4TextModel& text = languageModel().model();
  const at::Tensor ids = idsIn.to(at::kLong);

  EmbeddedInputs result;
  result.embeddings = scaledTokenEmbeddings(text, ids);
  if (config_.textConfig.hiddenSizePerLayerInput > 0) {
    const at::Tensor placeholder = ids.eq(config_.imageTokenId)
                                       .logical_or(ids.eq(config_.videoTokenId))
                                       .logical_or(ids.eq(config_.audioTokenId));
    result.perLayerInputs = text.lookUpPerLayerInputs(at::where(placeholder, at::zeros_like(ids), ids));
  }
  at::Tensor& e = result.embeddings;

  // Every group is merged before any is cleared, so a refused input loses nothing.
  const bool imagesFromEmbeddings = p.imageEmbeddings.has_value();
  const bool imagesFromPixels = !imagesFromEmbeddings && p.pixelValues.has_value();
  if (imagesFromEmbeddings || imagesFromPixels) {
    const at::Tensor source =
        imagesFromEmbeddings ? *p.imageEmbeddings : visionSoftTokens(*p.pixelValues, std::nullopt, "images");
    e = placeSoftTokens(e, ids, config_.imageTokenId, source.to(e.scalar_type()), "image");
  }

  if (p.videoFrames) {
    const std::int64_t perFrame = p.videoSoftTokensPerFrame.value_or(kDefaultVideoSoftTokensPerFrame);
    const std::int64_t available = visionTower_ ? visionTower_->defaultOutputLength() : perFrame;
    if (perFrame < 1 || perFrame > available) {
      throw TessaryError::invalidInput("a video frame yields " + std::to_string(available) +
                                       " soft tokens, not " + std::to_string(perFrame));
    }
    const at::Tensor source = visionSoftTokens(*p.videoFrames, perFrame, "video frames");
    e = placeSoftTokens(e, ids, config_.videoTokenId, source.to(e.scalar_type()), "video");
  }

  const bool audioFromEmbeddings = p.audioEmbeddings.has_value();
  const bool audioFromFeatures = !audioFromEmbeddings && p.audioFeatures.has_value();
  if (audioFromEmbeddings || audioFromFeatures) {
    at::Tensor source;
    if (audioFromEmbeddings) {
      source = *p.audioEmbeddings;
    } else {
      if (!audioTower_ || !embedAudio_) {
        throw TessaryError::unsupported("this Gemma 4 checkpoint has no audio tower for the pending audio");
      }
      const at::Tensor& features = *p.audioFeatures;
      if (features.dim() != 3) throw TessaryError::invalidInput("pending audio features must be [B, T, 128]");
      const at::Tensor mask = p.audioMask ? p.audioMask->to(at::kBool)
                                          : at::zeros({features.size(0), features.size(1)}, at::kBool);
      source = (*embedAudio_)((*audioTower_)(features, mask).first);
    }
    // More soft tokens than placeholders: the leading ones are kept.
    const std::int64_t placeholders = ids.eq(config_.audioTokenId).sum().item<std::int64_t>();
    if (source.dim() == 3 && placeholders > 0 && placeholders < source.size(1)) {
      source = source.narrow(1, 0, placeholders);
    }
    e = placeSoftTokens(e, ids, config_.audioTokenId, source.to(e.scalar_type()), "audio");
  }

  if (imagesFromEmbeddings) p.imageEmbeddings.reset();
  if (imagesFromPixels) p.pixelValues.reset();
  if (p.videoFrames) {
    p.videoFrames.reset();
    p.videoSoftTokensPerFrame.reset();
  }
  if (audioFromEmbeddings) p.audioEmbeddings.reset();
  if (audioFromFeatures) {
    p.audioFeatures.reset();
    p.audioMask.reset();
  }
  return result;
}

TextForwardInputs Gemma4MultimodalLLMModel::inputsFor(const at::Tensor& ids, CacheList* cache) const {
  TextForwardInputs in;
  in.cache = cache;
  if (std::optional<EmbeddedInputs> embedded = embedWithPendingInputs(ids)) {
    in.inputsEmbeds = std::move(embedded->embeddings);
    in.perLayerInputs = std::move(embedded->perLayerInputs);
  } else {
    in.inputs = ids.to(at::kLong);
  }
  return in;
}

at::Tensor Gemma4MultimodalLLMModel::operator()(const at::Tensor& ids, CacheList* cache) const {
  return languageModel()(inputsFor(ids, cache));
}

LanguageForwardOutput Gemma4MultimodalLLMModel::forwardWithIntermediates(const at::Tensor& ids,
                                                                         CacheList* cache) const {
  return languageModel().forwardWithIntermediates(inputsFor(ids, cache));
}

CacheList Gemma4MultimodalLLMModel::newCache(const std::optional<GenerateParameters>&) const {
  return makeCaches(config_.textConfig, std::nullopt);
}

TensorMap Gemma4MultimodalLLMModel::sanitize(const TensorMap& weights) const {
  bool clipped = std::any_of(weights.begin(), weights.end(), [](const auto& entry) {
    return entry.first.find("vision_tower") != std::string::npos &&
           entry.first.find("output_max") != std::string::npos;
  });
  if (!clipped && config_.visionConfig) clipped = config_.visionConfig->useClippedLinears;
  return WeightSanitizer::sanitize(weights, true, config_.audioConfig.has_value(), clipped);
}

void Gemma4MultimodalLLMModel::loadWeights(const TensorMap& weights, int groupSize) {
  const WeightReader reader(weights, groupSize);
  const std::int64_t textWidth = config_.textConfig.hiddenSize;
  Gemma4LanguageModel language(config_.textConfig, reader.child("language_model"));
  std::optional<VisionModel> vision;
  std::optional<MultimodalEmbedder> visionEmbedder;
  if (config_.visionConfig || hasKeyWithPrefix(weights, "vision_tower.")) {
    const Gemma4VisionConfig& visionConfig =
        config_.visionConfig ? *config_.visionConfig : Gemma4VisionConfig::defaults();
    vision.emplace(visionConfig, reader.child("vision_tower"));
    visionEmbedder.emplace(reader.child("embed_vision"), visionConfig.hiddenSize, textWidth,
                           visionConfig.rmsNormEps);
  }
  std::optional<AudioEncoder> audio;
  std::optional<MultimodalEmbedder> audioEmbedder;
  if (config_.audioConfig) {
    const Gemma4AudioConfig& audioConfig = *config_.audioConfig;
    audio.emplace(audioConfig, reader.child("audio_tower"));
    audioEmbedder.emplace(reader.child("embed_audio"), audio->outputWidth(), textWidth,
                          audioConfig.rmsNormEps);
  }
  const std::vector<std::string> unused = reader.unusedKeys();
  if (!unused.empty()) {
    throw TessaryError::invalidInput("unexpected weight \"" + unused.front() + "\" (" +
                                     std::to_string(unused.size()) + " unused in all)");
  }
  languageModel_.emplace(std::move(language));
  visionTower_ = std::move(vision);
  embedVision_ = std::move(visionEmbedder);
  audioTower_ = std::move(audio);
  embedAudio_ = std::move(audioEmbedder);
}

PreparedInput Gemma4MultimodalLLMModel::prepare(const PreparedInput& input) const {
  if (input.tokens.defined() && input.tokens.dim() > 0 && input.tokens.size(0) == 0) {
    return {at::empty({0}, at::kInt), std::nullopt};
  }
  return input;
}

std::vector<const Gemma4DecoderLayer*> Gemma4MultimodalLLMModel::loraLayers() const {
  std::vector<const Gemma4DecoderLayer*> layers;
  if (!languageModel_) return layers;
  for (const Gemma4DecoderLayer& layer : languageModel_->model().layers()) layers.push_back(&layer);
  return layers;
}

}  // namespace tessary::gemma4
