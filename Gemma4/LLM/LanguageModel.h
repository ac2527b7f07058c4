// What the generation loop and the model-folder loader need of a text
// model, and the process-wide table of model types that builds one from a
// folder's "config.json".
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Text/Gemma4TextModel.h"

namespace tessary::gemma4 {

struct GenerateParameters {
  std::int64_t maxTokens = 256;
  float temperature = 0;  // 0: greedy
  float topP = 1;
  std::uint64_t seed = 0;
  std::optional<int> kvBits{};  // compressed full-attention caches
};

struct PreparedInput {
  at::Tensor tokens;
  std::optional<at::Tensor> mask{};
};

class LanguageModel {
 public:
  virtual ~LanguageModel() = default;
  // ids [B, T] -> logits [B, T, vocabulary]; `cache` is updated in place.
  virtual at::Tensor operator()(const at::Tensor& ids, CacheList* cache) const = 0;
  virtual CacheList newCache(const std::optional<GenerateParameters>& parameters) const = 0;
  virtual TensorMap sanitize(const TensorMap& weights) const = 0;
  // Builds the modules from a sanitised table; every tensor must be used.
  // Throws TessaryError (notFound for a missing weight, invalidInput for an
  // unexpected or misshapen one).
  virtual void loadWeights(const TensorMap& weights, int groupSize) = 0;
  virtual PreparedInput prepare(const PreparedInput& input) const = 0;
  virtual std::vector<const Gemma4DecoderLayer*> loraLayers() const = 0;
  virtual const std::string& modelType() const = 0;
  virtual const std::vector<std::int64_t>& kvHeads() const = 0;
};

// Configuration JSON text -> an unloaded model; may throw.
using ModelCreator = std::function<std::unique_ptr<LanguageModel>(const std::string& configJson)>;

class ModelTypeRegistry {
 public:
  static ModelTypeRegistry& shared();
  // A later registration of the same type replaces the earlier one.
  void registerCreator(const std::string& modelType, ModelCreator creator);
  bool contains(const std::string& modelType) const;
  // Throws TessaryError::unsupported for a type nobody registered.
  std::unique_ptr<LanguageModel> create(const std::string& modelType, const std::string& configJson) const;

 private:
  struct State;
  ModelTypeRegistry();
  std::shared_ptr<State> state_;
};

}  // namespace tessary::gemma4
