#include "Gemma4/Training/Gemma4LoRAInference.h"

#include <algorithm>

#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Training/AdapterLayers.h"
#include "Gemma4/Training/Adapters.h"

namespace tessary::gemma4 {

AdapterFolder AdapterFolder::read(const std::filesystem::path& folder) {
  const json::Value document = json::parse(files::readFile(folder / kAdapterConfigFile));
  AdapterFolder out{AdapterConfiguration::fromJson(json::Decoder(document)), {}};
  out.weights = loadSafeTensors(folder / kAdapterWeightsFile);
  return out;
}

void Gemma4LoRAInference::loadAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder) {
  const AdapterFolder adapter = AdapterFolder::read(folder);
  convertToAdapters(model, adapter.configuration);
  loadTrainableWeights(model, adapter.weights);
}

void Gemma4LoRAInference::fuseAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder) {
  loadAdapter(model, folder);
  fuseAdapters(model);
}

TensorMap Gemma4LoRAInference::fusedWeights(const Gemma4TextConfig& config, const TensorMap& weights, int groupSize,
                                            const std::filesystem::path& folder, bool requantize) {
  const AdapterFolder adapter = AdapterFolder::read(folder);
  const auto model = TrainableGemma4Model::load(config, weights, groupSize);
  convertToAdapters(*model, adapter.configuration);
  loadTrainableWeights(*model, adapter.weights);
  fuseAdapters(*model, requantize);
  TensorMap fused;
  for (const auto& [path, tensor] : model->namedParameters()) fused.emplace(path, tensor.detach());
  return fused;
}

void Gemma4LoRAInference::unloadAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder) {
  const AdapterFolder adapter = AdapterFolder::read(folder);
  const std::vector<std::string> layers = model.loraLayerPaths();
  const auto count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(adapter.configuration.numLayers, 0, static_cast<std::int64_t>(layers.size())));
  for (const std::string& path : adapterPaths(model)) {
    const bool configured = std::any_of(layers.end() - static_cast<std::ptrdiff_t>(count), layers.end(),
                                        [&](const std::string& layer) { return path.rfind(layer + ".", 0) == 0; });
    if (configured) model.replaceModule(path, static_cast<LoRALinear*>(model.module(path))->base());
  }
}

}  // namespace tessary::gemma4
