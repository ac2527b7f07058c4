#include "Gemma4/Training/Gemma4OnTheFlyQuantization.h"

#include <iostream>
#include <memory>

#include "Gemma4/Training/Layers.h"

namespace tessary::gemma4 {

std::vector<std::string> Gemma4OnTheFlyQuantization::defaultExcludedPathPrefixes;
const std::vector<std::string> Gemma4OnTheFlyQuantization::multimodalEncoderPrefixes{
    "vision_embedder", "embed_vision", "embed_audio", "vision_tower", "audio_tower"};

std::string Gemma4OnTheFlyQuantization::rawValue(Mode mode) {
  switch (mode) {
    case Mode::affine: return "affine";
    case Mode::mxfp4: return "mxfp4";
    case Mode::mxfp8: return "mxfp8";
  }
  return "affine";
}

std::optional<Gemma4OnTheFlyQuantization::Mode> Gemma4OnTheFlyQuantization::mode(std::string_view raw) {
  for (Mode m : {Mode::affine, Mode::mxfp4, Mode::mxfp8}) {
    if (rawValue(m) == raw) return m;
  }
  return std::nullopt;
}

bool Gemma4OnTheFlyQuantization::isExcluded(const std::string& path, const std::vector<std::string>& prefixes) {
  for (const std::string& prefix : prefixes) {
    if (path.rfind(prefix, 0) == 0 || path.find("." + prefix + ".") != std::string::npos) return true;
  }
  return false;
}

std::int64_t Gemma4OnTheFlyQuantization::apply(TrainableModule* model, int bits, int groupSize, Mode mode,
                                               const std::vector<std::string>& excludedPathPrefixes) {
  if (!model) {
    std::cout << "[OnTheFlyQuantization] modele non-Module, skip" << std::endl;
    return 0;
  }
  int effectiveGroupSize = groupSize;
  if (mode != Mode::affine && groupSize != 32) {
    std::cerr << "[OnTheFlyQuantization] WARNING: " << rawValue(mode) << " requires group_size=32, "
              << "overriding user value " << groupSize << " \u2192 32" << std::endl;
    effectiveGroupSize = 32;
  }
  // Paths first: replacing while walking would invalidate the walk.
  std::vector<std::string> selected;
  for (const auto& [path, module] : model->namedModules()) {
    const auto* linear = dynamic_cast<const TrainableLinear*>(module);
    if (!linear || linear->isQuantized() || isExcluded(path, excludedPathPrefixes)) continue;
    selected.push_back(path);
  }
  std::int64_t count = 0;
  for (const std::string& path : selected) {
    ++count;
    const auto* layer = static_cast<const TrainableLinear*>(model->module(path));
    const at::Tensor weight = layer->denseWeight().detach();
    if (weight.size(1) % effectiveGroupSize != 0) continue;
    const bool embedding = dynamic_cast<const TrainableEmbedding*>(layer) != nullptr;
    std::shared_ptr<TrainableLinear> packed;
    if (mode == Mode::affine) {
      const QuantizedTensor q = quantize(weight, bits, effectiveGroupSize);
      packed = embedding ? std::make_shared<TrainableEmbedding>(q) : std::make_shared<TrainableLinear>(q);
    } else {
      const MXQuantizedTensor q = mxQuantize(weight, mode == Mode::mxfp4 ? MXMode::mxfp4 : MXMode::mxfp8);
      packed = embedding ? std::make_shared<TrainableEmbedding>(q) : std::make_shared<TrainableLinear>(q);
    }
    model->replaceModule(path, packed);
  }
  return count;
}

}  // namespace tessary::gemma4
