#include "Gemma4/LLM/Gemma4LLMModel.h"

#include <ATen/ops/empty.h>

#include "Core/Base/TessaryError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/Text/WeightSanitizer.h"

namespace tessary::gemma4 {

Gemma4LLMModel::Gemma4LLMModel(Gemma4TextConfig config)
    : config_(std::move(config)),
      modelType_(config_.modelType),
      kvHeads_(static_cast<std::size_t>(std::max<std::int64_t>(0, config_.numHiddenLayers)),
               config_.numKeyValueHeads) {}

const Gemma4LanguageModel& Gemma4LLMModel::languageModel() const {
  if (!languageModel_) throw TessaryError::invalidInput("the model's weights are not loaded");
  return *languageModel_;
}

at::Tensor Gemma4LLMModel::operator()(const at::Tensor& ids, CacheList* cache) const {
  TextForwardInputs in;
  in.inputs = ids;
  in.cache = cache;
  return languageModel()(in);
}

CacheList Gemma4LLMModel::newCache(const std::optional<GenerateParameters>& parameters) const {
  std::optional<float> bits;
  if (parameters && parameters->kvBits) bits = static_cast<float>(*parameters->kvBits);
  return makeCaches(config_, bits);
}

TensorMap Gemma4LLMModel::sanitize(const TensorMap& weights) const {
  return WeightSanitizer::sanitize(weights, false, false, false);
}

void Gemma4LLMModel::loadWeights(const TensorMap& weights, int groupSize) {
  const WeightReader reader(weights, groupSize);
  Gemma4LanguageModel model(config_, reader.child("language_model"));
  const std::vector<std::string> unused = reader.unusedKeys();
  if (!unused.empty()) {
    throw TessaryError::invalidInput("unexpected weight \"" + unused.front() + "\" (" +
                                     std::to_string(unused.size()) + " unused in all)");
  }
  languageModel_.emplace(std::move(model));
}

PreparedInput Gemma4LLMModel::prepare(const PreparedInput& input) const {
  if (input.tokens.defined() && input.tokens.dim() > 0 && input.tokens.size(0) == 0) {
    return {at::empty({0}, at::kInt), std::nullopt};
  }
  return input;
}

std::vector<const Gemma4DecoderLayer*> Gemma4LLMModel::loraLayers() const {
  std::vector<const Gemma4DecoderLayer*> layers;
  if (!languageModel_) return layers;
  for (const Gemma4DecoderLayer& layer : languageModel_->model().layers()) layers.push_back(&layer);
  return layers;
}

namespace {

template <class Record>
Record decodeConfig(const std::string& configJson) {
  const json::Value value = json::parse(configJson);
  return json::decode<Record>(value);
}

std::unique_ptr<LanguageModel> textModelFrom(const std::string& configJson) {
  return std::make_unique<Gemma4LLMModel>(decodeConfig<Gemma4Config>(configJson).textConfig);
}

}  // namespace

void Gemma4Registration::registerModelTypes(bool multimodal) {
  ModelTypeRegistry& registry = ModelTypeRegistry::shared();
  registry.registerCreator("gemma4_text", textModelFrom);
  registry.registerCreator("gemma4_unified_text", textModelFrom);
  registry.registerCreator("gemma4", [multimodal](const std::string& configJson) -> std::unique_ptr<LanguageModel> {
    const Gemma4Config config = decodeConfig<Gemma4Config>(configJson);
    if (multimodal) {
      throw TessaryError::notImplemented(
          "the multimodal Gemma 4 model is registered by Gemma4MultimodalRegistration");
    }
    return std::make_unique<Gemma4LLMModel>(config.textConfig);
  });
  registry.registerCreator("gemma4_unified",
                           [multimodal](const std::string& configJson) -> std::unique_ptr<LanguageModel> {
                             if (multimodal) {
                               decodeConfig<Gemma4UnifiedConfig>(configJson);
                               throw TessaryError::notImplemented(
                                   "the unified multimodal Gemma 4 model is registered by "
                                   "Gemma4MultimodalRegistration");
                             }
                             return std::make_unique<Gemma4LLMModel>(
                                 decodeConfig<Gemma4Config>(configJson).textConfig);
                           });
}

}  // namespace tessary::gemma4
