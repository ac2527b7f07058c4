// The assistant drafter: a small Gemma 4 decoder without a cache of its own
// whose layers attend over the keys and values the target has computed, and
// which proposes a block of tokens from the target's last hidden state.
#pragma once

#include <ATen/core/Tensor.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Gemma4/Config/Gemma4AssistantConfig.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Text/Gemma4TextModel.h"

namespace tessary::gemma4 {

// Attention kind ("full_attention", "sliding_attention") -> (keys, values).
using SharedKVMap = std::map<std::string, std::pair<at::Tensor, at::Tensor>>;

// An output head that scores only the tokens of the most likely vocabulary
// clusters; every other token gets one less than the lowest score.
class MaskedEmbedder {
 public:
  MaskedEmbedder(const Gemma4AssistantConfig& config, Linear centroids, at::Tensor tokenOrdering);

  // hidden [B, L, H]; `rows` looks up output-table rows for token ids.
  at::Tensor operator()(const at::Tensor& hidden, const std::function<at::Tensor(const at::Tensor&)>& rows) const;

  std::int64_t numCentroids() const { return numCentroids_; }
  std::int64_t topK() const { return topK_; }

 private:
  std::int64_t vocabSize_;
  std::int64_t numCentroids_;
  std::int64_t topK_;
  std::int64_t vocabSizePerCentroid_;
  Linear centroids_;
  at::Tensor tokenOrdering_;  // [V] int64
};

// What speculative decoding needs of a drafter: bound to the target, given
// the target's shared keys and values, it proposes a block.
class Gemma4BlockDrafter {
 public:
  using Sampler = std::function<at::Tensor(const at::Tensor& logits)>;

  virtual ~Gemma4BlockDrafter() = default;
  virtual void bindTarget(const Gemma4LanguageModel& target) = 0;
  virtual void setSharedKV(SharedKVMap sharedKV, std::int64_t kvOffset,
                           std::optional<std::int64_t> position = std::nullopt) = 0;
  // blockSize − 1 proposals [1, blockSize − 1].
  virtual at::Tensor draftBlock(std::int32_t lastBonus, const at::Tensor& hidden, int blockSize,
                                const Sampler& sampler) const = 0;
};

struct Gemma4AssistantDraftInner {
  Gemma4TextConfig config;
  Embedding embedTokens;
  std::vector<Gemma4DecoderLayer> layers;
  at::Tensor norm;
};

class Gemma4AssistantDraftModel final : public Gemma4BlockDrafter {
 public:
  // `weights` are sanitised (Gemma4DrafterSanitizer). Throws TessaryError
  // for a missing or misshapen weight.
  Gemma4AssistantDraftModel(Gemma4AssistantConfig config, const TensorMap& weights, int groupSize = 64);

  // Shares the target's token embedding and scale; returns itself.
  Gemma4AssistantDraftModel& bind(const Gemma4LanguageModel& target);
  void bindTarget(const Gemma4LanguageModel& target) override { bind(target); }
  void reset();
  void setSharedKV(SharedKVMap sharedKV, std::int64_t kvOffset,
                   std::optional<std::int64_t> position = std::nullopt) override;

  // inputs [B, L, 2·backbone] -> (lastHidden [B, L, backbone], logits [B, L, V]).
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& inputsEmbeds, const SharedKVMap& sharedKV,
                                               std::int64_t position) const;
  // As the forward with a mask, and always over the whole vocabulary.
  std::pair<at::Tensor, at::Tensor> trainForward(const at::Tensor& inputsEmbeds, const SharedKVMap& sharedKV,
                                                 std::int64_t startPosition, const AttentionMask& mask) const;

  // blockSize − 1 proposals [1, blockSize − 1], all run at `position`.
  at::Tensor draftBlock(std::int32_t lastBonus, const at::Tensor& hidden, int blockSize,
                        const Sampler& sampler) const override;

  const Gemma4AssistantConfig& config() const { return config_; }
  const Gemma4AssistantDraftInner& model() const { return model_; }
  const std::optional<MaskedEmbedder>& maskedEmbedding() const { return maskedEmbedding_; }
  const std::optional<Linear>& lmHead() const { return lmHead_; }
  const std::optional<SharedKVMap>& sharedKV() const { return sharedKV_; }
  std::int64_t kvOffset() const { return kvOffset_; }
  std::int64_t position() const { return position_; }
  bool useFullLMHead = false;

 private:
  at::Tensor layersAndNorm(const at::Tensor& inputsEmbeds, const SharedKVMap& sharedKV, std::int64_t position,
                           const AttentionMask& mask) const;
  at::Tensor fullHead(const at::Tensor& normed) const;

  Gemma4AssistantConfig config_;
  Gemma4AssistantDraftInner model_;
  Linear preProjection_;
  Linear postProjection_;
  std::optional<MaskedEmbedder> maskedEmbedding_;
  std::optional<Linear> lmHead_;
  const Embedding* inputEmbed_ = nullptr;
  float inputEmbedScale_ = 1.0f;
  std::optional<SharedKVMap> sharedKV_;
  std::int64_t kvOffset_ = 0;
  std::int64_t position_ = 0;
};

// Greedy choice over the last axis, as int64 ids.
at::Tensor greedySampler(const at::Tensor& logits);

struct Gemma4DrafterSanitizer {
  Gemma4DrafterSanitizer() = delete;
  // Drops rotary tables and, for a tied drafter, "lm_head.weight"; the
  // cluster ordering becomes 32-bit integers.
  static TensorMap sanitize(const TensorMap& weights, bool tieWordEmbeddings);
};

// Random weights of a drafter (layers as the runtime's random text weights),
// for tests and benchmarks.
TensorMap randomDrafterWeights(const Gemma4AssistantConfig& config, std::uint64_t seed);

}  // namespace tessary::gemma4
