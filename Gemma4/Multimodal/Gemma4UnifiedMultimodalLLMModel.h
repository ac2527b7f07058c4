// The multimodal model of unified Gemma 4 checkpoints: images and video
// frames arrive as patch sequences with position ids and pass through the
// patch embedder, audio arrives as ready feature vectors, and prompts with
// image or video tokens (and no audio) attend bidirectionally within each
// image. Pending inputs work as in Gemma4MultimodalLLMModel.
//
// Not safe for concurrent use: the forward call reads and clears the
// pending inputs. Callers serialise access for a whole generation.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/LLM/LanguageModel.h"
#include "Gemma4/Multimodal/MultimodalEmbedder.h"
#include "Gemma4/Vision/UnifiedVisionEmbedder.h"

namespace tessary::gemma4 {

struct PendingUnifiedInputs {
  std::optional<at::Tensor>
      pixelPatches{};  // [images, patches, patchDim] (or [images, rows, cols, patchDim])
  std::optional<at::Tensor> imagePositionIds{};             // [images, patches, 2]
  std::optional<std::vector<std::int64_t>> validPatches{};  // per image: leading real positions
  std::optional<at::Tensor> videoFramePatches{};            // [frames, patches, patchDim]
  std::optional<at::Tensor> videoFramePositionIds{};
  std::optional<std::vector<std::int64_t>> videoValidPatches{};  // per frame
  std::optional<at::Tensor> audioFeatures{};                     // [B, n, audio outputProjDims]
  std::optional<at::Tensor> audioMask{};                         // bool [B, n], true at VALID positions

  bool empty() const { return !pixelPatches && !videoFramePatches && !audioFeatures; }
};

class Gemma4UnifiedMultimodalLLMModel final : public LanguageModel {
 public:
  explicit Gemma4UnifiedMultimodalLLMModel(Gemma4UnifiedConfig config);

  // ids [B, L] -> logits. Consumes the pending inputs. Throws
  // TessaryError::invalidInput when the placeholders do not match the soft
  // tokens to place or an image lacks its position ids, and
  // TessaryError::unsupported when the checkpoint lacks the embedder a
  // pending input needs; the pending inputs are then left as they were.
  at::Tensor operator()(const at::Tensor& ids, CacheList* cache) const override;
  LanguageForwardOutput forwardWithIntermediates(const at::Tensor& ids, CacheList* cache) const;
  // Image and video tokens of a prompt with no audio tokens; nothing for
  // a single-token step.
  std::optional<at::Tensor> makeVisionTokenMask(const at::Tensor& ids) const;
  // Nothing when no input is pending.
  std::optional<at::Tensor> embedWithPendingInputs(const at::Tensor& ids) const;

  CacheList newCache(const std::optional<GenerateParameters>& parameters) const override;
  TensorMap sanitize(const TensorMap& weights) const override;
  void loadWeights(const TensorMap& weights, int groupSize) override;
  PreparedInput prepare(const PreparedInput& input) const override;
  std::vector<const Gemma4DecoderLayer*> loraLayers() const override;
  const std::string& modelType() const override { return modelType_; }
  const std::vector<std::int64_t>& kvHeads() const override { return kvHeads_; }

  PendingUnifiedInputs& pending() { return pending_; }
  const PendingUnifiedInputs& pending() const { return pending_; }

  const Gemma4UnifiedConfig& config() const { return config_; }
  const Gemma4LanguageModel& languageModel() const;

 private:
  TextForwardInputs inputsFor(const at::Tensor& ids, CacheList* cache) const;
  // The real positions of each entry's embedded patches, in order, [1, total, width].
  at::Tensor patchSoftTokens(const at::Tensor& patches, const std::optional<at::Tensor>& positionIds,
                             const std::optional<std::vector<std::int64_t>>& valid, const char* what) const;

  Gemma4UnifiedConfig config_;
  std::string modelType_;
  std::vector<std::int64_t> kvHeads_;
  std::optional<Gemma4LanguageModel> languageModel_;
  std::optional<Gemma4UnifiedVisionEmbedder> visionEmbedder_;
  std::optional<MultimodalEmbedder> embedVision_;
  std::optional<MultimodalEmbedder> embedAudio_;
  mutable PendingUnifiedInputs pending_;
};

}  // namespace tessary::gemma4
