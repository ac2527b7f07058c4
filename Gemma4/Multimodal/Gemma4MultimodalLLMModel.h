// The Gemma 4 model with its vision and audio towers. Images, video frames
// and audio are not arguments of the forward call: the caller stores them
// in the pending inputs before the first call of a generation, and that
// call projects the towers' outputs into the text width and places them at
// the placeholder tokens of the prompt.
//
// Not safe for concurrent use: the forward call reads and clears the
// pending inputs. Callers serialise access for a whole generation.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Gemma4/Audio/AudioEncoder.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/LanguageModel.h"
#include "Gemma4/Multimodal/AudioInput.h"
#include "Gemma4/Multimodal/MultimodalEmbedder.h"
#include "Gemma4/Vision/VisionModel.h"

namespace tessary::gemma4 {

// One-shot inputs of the next forward call; each group is cleared by the
// call that merges it.
struct PendingMultimodalInputs {
  std::optional<at::Tensor> pixelValues{};                // [images, 3, H, W]
  std::optional<at::Tensor> audioFeatures{};              // [B, T, 128] log-mel frames
  std::optional<at::Tensor> audioMask{};                  // bool [B, T], true at padding; unset = all false
  std::optional<at::Tensor> imageEmbeddings{};            // ready image soft tokens in the text width
  std::optional<at::Tensor> audioEmbeddings{};            // [B, n, text width] ready audio soft tokens
  std::optional<at::Tensor> videoFrames{};                // [frames, 3, H, W]
  std::optional<std::int64_t> videoSoftTokensPerFrame{};  // 70 when unset

  bool empty() const {
    return !pixelValues && !videoFrames && !audioFeatures && !imageEmbeddings && !audioEmbeddings;
  }
};

// Input embeddings with soft tokens in place, and the per-layer inputs.
struct EmbeddedInputs {
  at::Tensor embeddings;
  std::optional<at::Tensor> perLayerInputs{};
};

class Gemma4MultimodalLLMModel final : public LanguageModel {
 public:
  explicit Gemma4MultimodalLLMModel(Gemma4Config config);

  // ids [B, L] -> logits [B, L, vocabulary]. Consumes the pending inputs.
  // Throws TessaryError::invalidInput when the prompt's placeholders do not
  // match the soft tokens to place, and TessaryError::unsupported when a
  // pending input needs a tower the checkpoint lacks; the pending inputs are
  // then left as they were.
  at::Tensor operator()(const at::Tensor& ids, CacheList* cache) const override;
  LanguageForwardOutput forwardWithIntermediates(const at::Tensor& ids, CacheList* cache) const;
  // Nothing when no input is pending (the plain text path applies).
  std::optional<EmbeddedInputs> embedWithPendingInputs(const at::Tensor& ids) const;

  // Ordinary caches whatever the parameters ask.
  CacheList newCache(const std::optional<GenerateParameters>& parameters) const override;
  TensorMap sanitize(const TensorMap& weights) const override;
  // The vision tower is built from the configuration's vision part, or from
  // the default vision configuration when only the checkpoint carries one;
  // the audio tower exactly when the configuration has an audio part.
  void loadWeights(const TensorMap& weights, int groupSize) override;
  PreparedInput prepare(const PreparedInput& input) const override;
  std::vector<const Gemma4DecoderLayer*> loraLayers() const override;
  const std::string& modelType() const override { return modelType_; }
  const std::vector<std::int64_t>& kvHeads() const override { return kvHeads_; }

  PendingMultimodalInputs& pending() { return pending_; }
  const PendingMultimodalInputs& pending() const { return pending_; }
  // Sets the pending audio from 16 kHz mono samples (at most the first 30
  // seconds are heard) and reports the placeholder count and what was cut.
  AudioInputReport setPendingAudio(std::span<const float> samples16kMono);

  const Gemma4Config& config() const { return config_; }
  // Throw TessaryError::invalidInput before the weights are loaded.
  const Gemma4LanguageModel& languageModel() const;
  const VisionModel* visionTower() const { return visionTower_ ? &*visionTower_ : nullptr; }
  const MultimodalEmbedder* visionEmbedder() const { return embedVision_ ? &*embedVision_ : nullptr; }
  const AudioEncoder* audioTower() const { return audioTower_ ? &*audioTower_ : nullptr; }
  const MultimodalEmbedder* audioEmbedder() const { return embedAudio_ ? &*embedAudio_ : nullptr; }

 private:
  TextForwardInputs inputsFor(const at::Tensor& ids, CacheList* cache) const;
  at::Tensor visionSoftTokens(const at::Tensor& batch, std::optional<std::int64_t> keep,
                              const char* what) const;

  Gemma4Config config_;
  std::string modelType_;
  std::vector<std::int64_t> kvHeads_;
  std::optional<Gemma4LanguageModel> languageModel_;
  std::optional<VisionModel> visionTower_;
  std::optional<MultimodalEmbedder> embedVision_;
  std::optional<AudioEncoder> audioTower_;
  std::optional<MultimodalEmbedder> embedAudio_;
  mutable PendingMultimodalInputs pending_;
};

}  // namespace tessary::gemma4
