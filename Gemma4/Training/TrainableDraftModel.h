// The assistant drafter as a trainable module tree. Its parameter paths are
// the drafter checkpoint's keys ("model.layers.0.self_attn.q_proj.weight",
// "pre_projection.weight"), so trained weights load into the runtime's
// drafter as they are written.
#pragma once

#include <ATen/core/Tensor.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Gemma4/Config/Gemma4AssistantConfig.h"
#include "Gemma4/MTP/Gemma4AssistantDraftModel.h"
#include "Gemma4/Training/TrainableDecoderLayer.h"

namespace tessary::gemma4 {

// Attention kind ("full_attention", "sliding_attention") -> its mask.
using AttentionMasksByKind = std::map<std::string, AttentionMask>;

class TrainableAssistantDraftModel final : public TrainableModule {
 public:
  // `weights` are sanitised (Gemma4DrafterSanitizer); every entry but the
  // layers' unused key and value projections must be used. Throws TessaryError: notFound for a missing weight, invalidInput
  // for an unexpected or misshapen one.
  static std::shared_ptr<TrainableAssistantDraftModel> load(const Gemma4AssistantConfig& config,
                                                            const TensorMap& weights, int groupSize = 64);

  std::string kind() const override { return "Gemma4AssistantDraftModel"; }

  // inputs [B, L, 2·backbone] -> (lastHidden [B, L, backbone], logits over
  // the whole vocabulary [B, L, V]). Each layer attends over the shared keys
  // and values of its attention kind with that kind's mask (none when the
  // map has no entry); query i stands at startPosition + i. Throws
  // TessaryError::invalidInput when a kind has no shared keys and values.
  std::pair<at::Tensor, at::Tensor> trainForward(const at::Tensor& inputsEmbeds, const SharedKVMap& sharedKV,
                                                 std::int64_t startPosition, const AttentionMasksByKind& masks) const;

  const Gemma4AssistantConfig& config() const { return config_; }

 private:
  explicit TrainableAssistantDraftModel(Gemma4AssistantConfig config) : config_(std::move(config)) {}

  Gemma4AssistantConfig config_;
};

// Every parameter of the drafter, written atomically as one safetensors
// file with empty metadata (packed words as U32).
void writeDrafterWeights(const TrainableAssistantDraftModel& drafter, const std::filesystem::path& file);

}  // namespace tessary::gemma4
