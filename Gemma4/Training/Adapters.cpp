#include "Gemma4/Training/Adapters.h"

#include <algorithm>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Training/AdapterLayers.h"

namespace tessary::gemma4 {
namespace {

std::string shapeText(const at::Tensor& t) {
  std::string text = "[";
  for (std::int64_t i = 0; i < t.dim(); ++i) text += (i ? ", " : "") + std::to_string(t.size(i));
  return text + "]";
}

}  // namespace

std::vector<std::string> convertToAdapters(TrainableGemma4Model& model, const AdapterConfiguration& configuration) {
  if (configuration.rank < 1) throw TessaryError::invalidInput("an adapter's rank must be at least 1");
  model.freeze();
  const std::vector<std::string> layers = model.loraLayerPaths();
  const std::size_t count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(configuration.numLayers, 0, static_cast<std::int64_t>(layers.size())));
  std::vector<std::string> adapted;
  for (std::size_t i = layers.size() - count; i < layers.size(); ++i) {
    const std::vector<std::string> keys = configuration.keys ? *configuration.keys : model.defaultLoRAKeys(i);
    for (const std::string& key : keys) {
      const std::string path = joinPath(layers[i], key);
      TrainableModule* found = model.module(path);
      if (!found) continue;
      auto* base = dynamic_cast<TrainableLinear*>(found);
      if (!base || dynamic_cast<TrainableEmbedding*>(found)) {
        throw TessaryError::invalidInput("\"" + path + "\" is a " + found->kind() + ", not a linear layer");
      }
      // The tree owns the module: take it back out through the replacement.
      auto layer = std::make_shared<LoRALinear>(std::static_pointer_cast<TrainableLinear>(
                                                    model.replaceModule(path, nullptr)),
                                                configuration.rank, configuration.scale,
                                                configuration.fineTuneType == AdapterType::dora);
      model.replaceModule(path, layer);
      adapted.push_back(path);
    }
  }
  return adapted;
}

std::vector<std::string> adapterPaths(TrainableGemma4Model& model) {
  std::vector<std::string> paths;
  for (const auto& [path, module] : model.namedModules()) {
    if (dynamic_cast<LoRALinear*>(module)) paths.push_back(path);
  }
  return paths;
}

void fuseAdapters(TrainableGemma4Model& model, bool requantize) {
  for (const std::string& path : adapterPaths(model)) {
    const auto* adapter = static_cast<LoRALinear*>(model.module(path));
    model.replaceModule(path, adapter->fused(requantize));
  }
}

void unloadAdapters(TrainableGemma4Model& model) {
  for (const std::string& path : adapterPaths(model)) {
    const auto* adapter = static_cast<LoRALinear*>(model.module(path));
    model.replaceModule(path, adapter->base());
  }
}

TensorMap trainableWeights(const TrainableModule& model) {
  TensorMap out;
  for (const auto& [path, tensor] : model.trainableParameters()) out.emplace(path, tensor.detach());
  return out;
}

void saveTrainableWeights(const TrainableModule& model, const std::filesystem::path& file) {
  std::vector<StoredTensor> tensors;
  for (const auto& [path, tensor] : model.trainableParameters()) {
    tensors.push_back({path, tensor.detach().contiguous()});
  }
  writeSafeTensors(file, tensors);
}

void loadTrainableWeights(TrainableModule& model, const TensorMap& weights) {
  const auto trainable = model.trainableParameters();
  TensorMap expected(trainable.begin(), trainable.end());
  for (const auto& [key, tensor] : weights) {
    const auto found = expected.find(key);
    if (found == expected.end()) {
      throw TessaryError::invalidInput("adapter weight \"" + key + "\" fits no trainable parameter of the model");
    }
    if (!found->second.sizes().equals(tensor.sizes())) {
      throw TessaryError::invalidInput("adapter weight \"" + key + "\" has shape " + shapeText(tensor) +
                                       ", the model expects " + shapeText(found->second));
    }
  }
  for (const auto& entry : expected) {
    if (!weights.count(entry.first)) throw TessaryError::notFound("adapter weight \"" + entry.first + "\"");
  }
  for (const auto& [key, tensor] : weights) {
    const auto dot = key.rfind('.');
    TrainableModule* owner = model.module(dot == std::string::npos ? "" : key.substr(0, dot));
    owner->assignParameter(dot == std::string::npos ? key : key.substr(dot + 1), tensor);
  }
}

}  // namespace tessary::gemma4
