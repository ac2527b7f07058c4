#include "Gemma4/MTP/Gemma4AssistantDraftModel.h"

#include <ATen/ops/argmax.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/randperm.h>
#include <ATen/ops/topk.h>
#include <ATen/CPUGeneratorImpl.h>

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

MaskedEmbedder::MaskedEmbedder(const Gemma4AssistantConfig& config, Linear centroids, at::Tensor tokenOrdering)
    : vocabSize_(config.textConfig.vocabSize),
      numCentroids_(config.numCentroids),
      topK_(config.centroidIntermediateTopK),
      vocabSizePerCentroid_(config.numCentroids > 0 ? config.textConfig.vocabSize / config.numCentroids : 0),
      centroids_(std::move(centroids)),
      tokenOrdering_(tokenOrdering.to(at::kLong)) {}

at::Tensor MaskedEmbedder::operator()(const at::Tensor& hidden,
                                      const std::function<at::Tensor(const at::Tensor&)>& rows) const {
  const auto batch = hidden.size(0), length = hidden.size(1);
  const at::Tensor scores = centroids_(hidden);
  const at::Tensor top = std::get<1>(at::topk(scores, topK_, -1));  // [B, L, K]
  const at::Tensor table = tokenOrdering_.view({numCentroids_, vocabSizePerCentroid_});
  const at::Tensor candidates =
      table.index_select(0, top.flatten()).view({batch, length, topK_ * vocabSizePerCentroid_});
  const at::Tensor weights = rows(candidates);  // [B, L, K·vpc, H]
  const at::Tensor candidateScores =
      at::matmul(hidden.unsqueeze(-2), weights.transpose(-1, -2)).squeeze(-2);  // [B, L, K·vpc]
  const double fill = candidateScores.min().item<double>() - 1.0;
  at::Tensor logits = at::full({batch, length, vocabSize_}, fill, hidden.options());
  logits.scatter_(-1, candidates, candidateScores.to(hidden.scalar_type()));
  return logits;
}

Gemma4AssistantDraftModel::Gemma4AssistantDraftModel(Gemma4AssistantConfig config, const TensorMap& weights,
                                                     int groupSize)
    : config_(std::move(config)) {
  const WeightReader reader(weights, groupSize);
  const WeightReader inner = reader.child("model");
  model_.config = config_.textConfig;
  model_.embedTokens = inner.embedding("embed_tokens");
  const WeightReader layers = inner.child("layers");
  for (std::int64_t i = 0; i < config_.textConfig.numHiddenLayers; ++i)
    model_.layers.emplace_back(config_.textConfig, i, true, layers.child(std::to_string(i)));
  model_.norm = inner.normWeight("norm");
  preProjection_ = reader.linear("pre_projection");
  postProjection_ = reader.linear("post_projection");
  if (config_.useOrderedEmbeddings) {
    const WeightReader masked = reader.child("masked_embedding");
    maskedEmbedding_.emplace(config_, masked.linear("centroids"), masked.tensor("token_ordering"));
  }
  if (!config_.tieWordEmbeddings) lmHead_ = reader.optionalLinear("lm_head");
}

Gemma4AssistantDraftModel& Gemma4AssistantDraftModel::bind(const Gemma4LanguageModel& target) {
  inputEmbed_ = &target.model().embedTokens();
  inputEmbedScale_ = std::sqrt(static_cast<float>(target.config().hiddenSize));
  return *this;
}

void Gemma4AssistantDraftModel::reset() {
  sharedKV_.reset();
  kvOffset_ = 0;
  position_ = 0;
}

void Gemma4AssistantDraftModel::setSharedKV(SharedKVMap sharedKV, std::int64_t kvOffset,
                                            std::optional<std::int64_t> position) {
  sharedKV_ = std::move(sharedKV);
  kvOffset_ = kvOffset;
  position_ = position.value_or(kvOffset);
}

at::Tensor Gemma4AssistantDraftModel::layersAndNorm(const at::Tensor& inputsEmbeds, const SharedKVMap& sharedKV,
                                                    std::int64_t position, const AttentionMask& mask) const {
  at::Tensor h = preProjection_(inputsEmbeds);
  const auto kinds = config_.textConfig.resolvedLayerTypes();
  for (std::size_t i = 0; i < model_.layers.size(); ++i) {
    const auto& kind = kinds.at(i);
    const auto shared = sharedKV.find(kind);
    if (shared == sharedKV.end()) throw TessaryError::invalidInput("sharedKVStates manque pour layer_type=" + kind);
    h = model_.layers[i](h, mask, nullptr, std::nullopt, KeyValues{shared->second.first, shared->second.second},
                         position)
            .output;
  }
  return rmsNorm(h, model_.norm, config_.textConfig.rmsNormEps);
}

at::Tensor Gemma4AssistantDraftModel::fullHead(const at::Tensor& normed) const {
  if (!config_.tieWordEmbeddings && lmHead_) return (*lmHead_)(normed);
  return model_.embedTokens.asLinear(normed);
}

std::pair<at::Tensor, at::Tensor> Gemma4AssistantDraftModel::operator()(const at::Tensor& inputsEmbeds,
                                                                        const SharedKVMap& sharedKV,
                                                                        std::int64_t position) const {
  const at::Tensor normed = layersAndNorm(inputsEmbeds, sharedKV, position, AttentionMask::none());
  const at::Tensor lastHidden = postProjection_(normed);
  if (maskedEmbedding_ && !useFullLMHead)
    return {lastHidden, (*maskedEmbedding_)(normed, [&](const at::Tensor& ids) { return model_.embedTokens(ids); })};
  if (config_.tieWordEmbeddings) return {lastHidden, model_.embedTokens.asLinear(normed)};
  if (!lmHead_) throw TessaryError::invalidInput("Aucun LM head disponible (ni masked_embedding, ni tied, ni lm_head)");
  return {lastHidden, (*lmHead_)(normed)};
}

std::pair<at::Tensor, at::Tensor> Gemma4AssistantDraftModel::trainForward(const at::Tensor& inputsEmbeds,
                                                                          const SharedKVMap& sharedKV,
                                                                          std::int64_t startPosition,
                                                                          const AttentionMask& mask) const {
  const at::Tensor normed = layersAndNorm(inputsEmbeds, sharedKV, startPosition, mask);
  return {postProjection_(normed), fullHead(normed)};
}

at::Tensor Gemma4AssistantDraftModel::draftBlock(std::int32_t lastBonus, const at::Tensor& hidden, int blockSize,
                                                 const Sampler& sampler) const {
  if (!sharedKV_) throw TessaryError::invalidInput("setSharedKV(...) doit etre appele avant draftBlock(...)");
  if (!inputEmbed_) throw TessaryError::invalidInput("bind(target:) doit etre appele avant draftBlock(...)");
  if (blockSize < 2) throw TessaryError::invalidInput("a block holds at least two tokens");
  at::Tensor token = at::full({1, 1}, static_cast<std::int64_t>(lastBonus), at::kLong);
  at::Tensor h = hidden;
  std::vector<at::Tensor> proposals;
  for (int step = 0; step < blockSize - 1; ++step) {
    const at::Tensor embedded = (*inputEmbed_)(token).mul(inputEmbedScale_);
    const at::Tensor x = at::cat({embedded, h.to(embedded.scalar_type())}, -1);
    auto [nextHidden, logits] = (*this)(x, *sharedKV_, position_);
    h = nextHidden;
    token = sampler(logits).to(at::kLong).view({1, 1});
    proposals.push_back(token);
  }
  return at::cat(proposals, 1);
}

at::Tensor greedySampler(const at::Tensor& logits) { return at::argmax(logits, -1); }

TensorMap Gemma4DrafterSanitizer::sanitize(const TensorMap& weights, bool tieWordEmbeddings) {
  TensorMap out;
  for (const auto& [key, value] : weights) {
    if (key.find("rotary_emb") != std::string::npos) continue;
    if (key.find(".rope.") != std::string::npos && key.ends_with(".freqs")) continue;
    if (tieWordEmbeddings && key == "lm_head.weight") continue;
    out[key] = key == "masked_embedding.token_ordering" ? value.to(at::kInt) : value;
  }
  return out;
}

TensorMap randomDrafterWeights(const Gemma4AssistantConfig& config, std::uint64_t seed) {
  TensorMap out;
  const std::string from = "language_model.model.";
  for (auto& [key, tensor] : randomTextWeights(config.textConfig, {seed, std::nullopt, 64}))
    if (key.starts_with(from)) out["model." + key.substr(from.size())] = tensor;
  auto generator = at::make_generator<at::CPUGeneratorImpl>(seed + 1);
  const auto h = config.textConfig.hiddenSize, b = config.backboneHiddenSize, v = config.textConfig.vocabSize;
  const auto matrix = [&](std::int64_t rowsCount, std::int64_t in) {
    return at::randn({rowsCount, in}, generator, at::TensorOptions().dtype(at::kFloat)).div_(std::sqrt(double(in)));
  };
  out["pre_projection.weight"] = matrix(h, 2 * b);
  out["post_projection.weight"] = matrix(b, h);
  if (config.useOrderedEmbeddings) {
    out["masked_embedding.centroids.weight"] = matrix(config.numCentroids, h);
    out["masked_embedding.token_ordering"] = at::randperm(v, generator, at::kInt);
  }
  if (!config.tieWordEmbeddings) out["lm_head.weight"] = matrix(v, h);
  return out;
}

}  // namespace tessary::gemma4
