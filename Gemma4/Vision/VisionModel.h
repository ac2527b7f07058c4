// The Gemma 4 vision tower: images in, a fixed number of soft tokens per
// image out (defaultOutputLength of the vision hidden size).
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <vector>

#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Text/WeightReader.h"
#include "Gemma4/Vision/VisionLayers.h"
#include "Gemma4/Vision/VisionPatches.h"

namespace tessary::gemma4 {

class VisionModel {
 public:
  // `weights` points at the tower ("vision_tower"): "patch_embedder",
  // "encoder.layers.<i>", and "std_bias"/"std_scale" with `standardize`.
  // Throws TessaryError for a missing or misshapen weight and for a
  // configuration the tower cannot run.
  VisionModel(const Gemma4VisionConfig& config, const WeightReader& weights);

  // pixelValues [B, 3, H, W] with sides that are multiples of patchSize and
  // at most maxPatches patches -> [B, defaultOutputLength, hidden]. Throws
  // TessaryError::invalidInput for any other shape.
  at::Tensor operator()(const at::Tensor& pixelValues) const;

  const Gemma4VisionConfig& config() const { return config_; }
  std::int64_t maxPatches() const { return maxPatches_; }
  std::int64_t defaultOutputLength() const { return defaultOutputLength_; }
  std::int64_t hiddenSize() const { return config_.hiddenSize; }

 private:
  void checkInput(const at::Tensor& pixelValues) const;

  Gemma4VisionConfig config_;
  std::int64_t patchSize_;
  std::int64_t defaultOutputLength_;
  std::int64_t maxPatches_;
  VisionPatchEmbedder patchEmbedder_;
  std::vector<VisionTransformerBlock> layers_;
  VisionPooler pooler_;
  std::optional<at::Tensor> stdBias_;
  std::optional<at::Tensor> stdScale_;
};

}  // namespace tessary::gemma4
