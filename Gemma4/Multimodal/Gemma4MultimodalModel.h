// A vision-only wrapper of the Gemma 4 language model: images passed with
// the call (not pending) run through the vision tower as one batch and are
// placed at the image tokens. The transcription path uses
// Gemma4MultimodalLLMModel instead.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>

#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/MultimodalEmbedder.h"
#include "Gemma4/Vision/VisionModel.h"

namespace tessary::gemma4 {

class Gemma4MultimodalModel {
 public:
  // `weights` is a sanitised table: "language_model" always, "vision_tower"
  // and "embed_vision" exactly when the configuration has a vision part.
  // Throws TessaryError for a missing, misshapen or unexpected weight.
  static Gemma4MultimodalModel load(const Gemma4Config& config, const TensorMap& weights, int groupSize);

  // Scaled token embeddings with the image soft tokens placed (when pixel
  // values are given and the tower exists), and the per-layer inputs with
  // image and audio placeholders read as token 0. The audio arguments are
  // accepted and not used. Throws TessaryError::invalidInput when the image
  // placeholders do not match the soft tokens.
  EmbeddedInputs getInputEmbeddings(const at::Tensor& ids, const std::optional<at::Tensor>& pixelValues,
                                    const std::optional<at::Tensor>& audioFeatures = std::nullopt,
                                    const std::optional<at::Tensor>& audioMask = std::nullopt) const;

  // Logits [B, L, vocabulary].
  at::Tensor operator()(const at::Tensor& ids, const std::optional<at::Tensor>& pixelValues,
                        CacheList* cache) const;

  const Gemma4LanguageModel& languageModel() const { return languageModel_; }

 private:
  Gemma4MultimodalModel(Gemma4Config config, Gemma4LanguageModel languageModel,
                        std::optional<VisionModel> visionTower, std::optional<MultimodalEmbedder> embedVision)
      : config_(std::move(config)),
        languageModel_(std::move(languageModel)),
        visionTower_(std::move(visionTower)),
        embedVision_(std::move(embedVision)) {}

  Gemma4Config config_;
  Gemma4LanguageModel languageModel_;
  std::optional<VisionModel> visionTower_;
  std::optional<MultimodalEmbedder> embedVision_;
};

}  // namespace tessary::gemma4
