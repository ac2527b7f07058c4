#include "Gemma4/Training/TrainableDraftModel.h"

#include <regex>
#include <set>

namespace tessary::gemma4 {
namespace {

// The cluster head's centroids and its token ordering (integers, never trained).
class TrainableMaskedEmbedding final : public TrainableModule {
 public:
  TrainableMaskedEmbedding(const TensorMap& weights, int groupSize) {
    registerChild("centroids", TrainableLinear::load(weights, "masked_embedding.centroids", groupSize));
    registerParameter("token_ordering", requiredWeight(weights, "masked_embedding.token_ordering"), false, true);
  }
  std::string kind() const override { return "MaskedEmbedder"; }
};

constexpr const char* kTokenOrdering = "masked_embedding.token_ordering";

}  // namespace

std::shared_ptr<TrainableAssistantDraftModel> TrainableAssistantDraftModel::load(const Gemma4AssistantConfig& config,
                                                                                 const TensorMap& weights,
                                                                                 int groupSize) {
  const Gemma4TextConfig& text = config.textConfig;
  std::shared_ptr<TrainableAssistantDraftModel> drafter(new TrainableAssistantDraftModel(config));
  auto inner = std::make_shared<ModuleGroup>();
  inner->add("embed_tokens", TrainableEmbedding::load(weights, "model.embed_tokens", groupSize));
  auto layers = std::make_shared<ModuleGroup>();
  const auto kinds = text.resolvedLayerTypes();
  for (std::int64_t i = 0; i < text.numHiddenLayers; ++i) {
    const std::string name = std::to_string(i);
    layers->add(name, std::make_shared<TrainableDecoderLayer>(text, kinds.at(static_cast<std::size_t>(i)), weights,
                                                              "model.layers." + name, groupSize, true));
  }
  inner->add("layers", layers);
  inner->add("norm", loadTrainableNorm(weights, "model.norm", text.rmsNormEps));
  drafter->registerChild("model", inner);
  drafter->registerChild("pre_projection", TrainableLinear::load(weights, "pre_projection", groupSize));
  drafter->registerChild("post_projection", TrainableLinear::load(weights, "post_projection", groupSize));
  if (config.useOrderedEmbeddings) {
    drafter->registerChild("masked_embedding", std::make_shared<TrainableMaskedEmbedding>(weights, groupSize));
  }
  if (!config.tieWordEmbeddings && weights.count("lm_head.weight")) {
    drafter->registerChild("lm_head", TrainableLinear::load(weights, "lm_head", groupSize));
  }

  // Key and value projections a checkpoint may carry are never run: the
  // layers attend over the target's keys and values.
  const std::regex unusedProjection(R"(model\.layers\.\d+\.self_attn\.(k_proj|v_proj|k_norm)\..*)");
  std::set<std::string> used;
  for (const auto& entry : drafter->namedParameters()) used.insert(entry.first);
  for (const auto& entry : weights) {
    if (!used.count(entry.first) && !std::regex_match(entry.first, unusedProjection)) {
      throw TessaryError::invalidInput("unexpected weight \"" + entry.first + "\"");
    }
  }
  drafter->eval();
  return drafter;
}

std::pair<at::Tensor, at::Tensor> TrainableAssistantDraftModel::trainForward(const at::Tensor& inputsEmbeds,
                                                                             const SharedKVMap& sharedKV,
                                                                             std::int64_t startPosition,
                                                                             const AttentionMasksByKind& masks) const {
  auto& self = const_cast<TrainableAssistantDraftModel&>(*this);
  at::Tensor h = typedModule<LinearModule>(self.module("pre_projection"), "pre_projection").forward(inputsEmbeds);
  const auto kinds = config_.textConfig.resolvedLayerTypes();
  for (std::int64_t i = 0; i < config_.textConfig.numHiddenLayers; ++i) {
    const std::string& kind = kinds.at(static_cast<std::size_t>(i));
    const auto shared = sharedKV.find(kind);
    if (shared == sharedKV.end()) throw TessaryError::invalidInput("sharedKVStates manque pour layer_type=" + kind);
    const TrainableKeyValues kv{shared->second.first, shared->second.second, startPosition};
    const auto mask = masks.find(kind);
    const auto& layer =
        typedModule<TrainableDecoderLayer>(self.module("model.layers." + std::to_string(i)), "model.layers");
    h = layer.forward(h, mask == masks.end() ? AttentionMask::none() : mask->second, std::nullopt, &kv).first;
  }
  const at::Tensor normed = typedModule<TrainableRMSNorm>(self.module("model.norm"), "model.norm").forward(h);
  const at::Tensor lastHidden =
      typedModule<LinearModule>(self.module("post_projection"), "post_projection").forward(normed);
  if (!config_.tieWordEmbeddings && self.module("lm_head")) {
    return {lastHidden, typedModule<LinearModule>(self.module("lm_head"), "lm_head").forward(normed)};
  }
  return {lastHidden,
          typedModule<TrainableEmbedding>(self.module("model.embed_tokens"), "model.embed_tokens").asLinear(normed)};
}

void writeDrafterWeights(const TrainableAssistantDraftModel& drafter, const std::filesystem::path& file) {
  std::vector<StoredTensor> tensors;
  for (const auto& [path, tensor] : drafter.namedParameters()) {
    StoredTensor stored{path, tensor.detach().contiguous()};
    // Besides the cluster ordering, the only int32 parameters are packed words.
    if (tensor.scalar_type() == at::kInt && path != kTokenOrdering) stored.dtype = DType::U32;
    tensors.push_back(std::move(stored));
  }
  writeSafeTensors(file, tensors);
}

}  // namespace tessary::gemma4
