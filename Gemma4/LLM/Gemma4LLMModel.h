// The text-only Gemma 4 model as the generation loop sees it, and the
// registration of the Gemma 4 model types.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"

namespace tessary::gemma4 {

class Gemma4LLMModel final : public LanguageModel {
 public:
  explicit Gemma4LLMModel(Gemma4TextConfig config);

  at::Tensor operator()(const at::Tensor& ids, CacheList* cache) const override;
  // Compressed full-attention caches when the parameters ask for a bit width.
  CacheList newCache(const std::optional<GenerateParameters>& parameters) const override;
  // Drops every tower tensor.
  TensorMap sanitize(const TensorMap& weights) const override;
  void loadWeights(const TensorMap& weights, int groupSize) override;
  // An empty prompt becomes an empty int32 token array without a mask.
  PreparedInput prepare(const PreparedInput& input) const override;
  std::vector<const Gemma4DecoderLayer*> loraLayers() const override;
  const std::string& modelType() const override { return modelType_; }
  const std::vector<std::int64_t>& kvHeads() const override { return kvHeads_; }

  const Gemma4TextConfig& config() const { return config_; }
  // Throws TessaryError::invalidInput before the weights are loaded.
  const Gemma4LanguageModel& languageModel() const;

 private:
  Gemma4TextConfig config_;
  std::string modelType_;
  std::vector<std::int64_t> kvHeads_;
  std::optional<Gemma4LanguageModel> languageModel_;
};

struct Gemma4Registration {
  Gemma4Registration() = delete;
  // Registers "gemma4_text", "gemma4_unified_text", "gemma4" and
  // "gemma4_unified" with the shared registry. The multimodal models live in
  // a library above this one: with `multimodal` the last two creators fail
  // with TessaryError::notImplemented until Gemma4MultimodalRegistration
  // (Gemma4/Multimodal) replaces them, which it does when asked to register.
  static void registerModelTypes(bool multimodal);
};

}  // namespace tessary::gemma4
