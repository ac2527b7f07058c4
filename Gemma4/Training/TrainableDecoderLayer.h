// One Gemma 4 decoder layer of the trainable tree (attention, feed-forward,
// norms, per-layer input, layer scalar), shared by the text model and the
// assistant drafter.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Training/Layers.h"

namespace tessary::gemma4 {

struct TrainableKeyValues {
  at::Tensor keys;    // [B, kvHeads, T, D], rotated
  at::Tensor values;  // [B, kvHeads, T, D]
  std::int64_t offset = 0;  // position of the first query
};

// `module` as a T; throws TessaryError::invalidInput naming `what` when it
// is missing or of another kind.
template <class T>
const T& typedModule(const TrainableModule* module, const std::string& what) {
  const auto* typed = dynamic_cast<const T*>(module);
  if (!typed) throw TessaryError::invalidInput("module \"" + what + "\" is missing or of another kind");
  return *typed;
}

// The RMS norm "<prefix>.weight"; throws TessaryError::notFound.
std::shared_ptr<TrainableRMSNorm> loadTrainableNorm(const TensorMap& weights, const std::string& prefix, float eps);

class TrainableDecoderLayer final : public TrainableModule {
 public:
  // Reads "<prefix>.self_attn", "<prefix>.mlp" and the norms. With
  // `kvSharedOnly` the attention has no key or value projections or key
  // norm, and attends only over keys and values given to it.
  TrainableDecoderLayer(const Gemma4TextConfig& config, const std::string& layerType, const TensorMap& weights,
                        const std::string& prefix, int groupSize, bool kvSharedOnly = false);

  std::string kind() const override { return "Gemma4DecoderLayer"; }
  // Attends over its own keys and values, or over `shared` ones whose
  // offset places the queries; returns the output and the keys and values used.
  std::pair<at::Tensor, TrainableKeyValues> forward(const at::Tensor& x, const AttentionMask& mask,
                                                    const std::optional<at::Tensor>& perLayerInput,
                                                    const TrainableKeyValues* shared) const;

 private:
  const LinearModule& linear(const std::string& name) const;
  const TrainableRMSNorm& norm(const std::string& name) const;
  bool has(const std::string& name) const { return child(name) != nullptr; }
};

}  // namespace tessary::gemma4
