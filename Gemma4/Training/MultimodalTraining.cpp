#include "Gemma4/Training/MultimodalTraining.h"

#include <ATen/ops/cat.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>
#include <ATen/ops/zeros_like.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <algorithm>
#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/SoftTokenPlacement.h"

namespace tessary::gemma4 {

MultimodalBatchIterator::MultimodalBatchIterator(const std::vector<MultimodalTokenizedSample>& samples, bool train)
    : samples_(samples), order_(samples.size(), train) {}

std::optional<MultimodalBatchIterator::Batch> MultimodalBatchIterator::next() {
  const std::optional<std::size_t> position = order_.next();
  if (!position) return std::nullopt;
  const MultimodalTokenizedSample& sample = samples_[*position];
  const auto length = static_cast<std::int64_t>(sample.tokens.size());
  Batch batch;
  batch.tokens = at::from_blob(const_cast<std::int32_t*>(sample.tokens.data()), {1, length}, at::kInt).clone();
  batch.spans = at::zeros({1, 2}, at::kInt);
  batch.spans[0][0] = sample.promptOffset;
  batch.spans[0][1] = static_cast<std::int32_t>(length);
  batch.sample = &sample;
  return batch;
}

Gemma4MultimodalTrainableModel::Gemma4MultimodalTrainableModel(std::shared_ptr<TrainableGemma4Model> language,
                                                               std::shared_ptr<Gemma4MultimodalLLMModel> towers)
    : language_(std::move(language)), towers_(std::move(towers)) {}

at::Tensor Gemma4MultimodalTrainableModel::forward(const at::Tensor& idsIn) {
  if (!pendingImageEmbeddings && !pendingAudioEmbeddings) return language_->forward(idsIn);
  const Gemma4Config& config = towers_->config();
  const at::Tensor ids = idsIn.to(at::kLong);
  const at::Tensor placeholder = ids.eq(config.imageTokenId)
                                     .logical_or(ids.eq(config.videoTokenId))
                                     .logical_or(ids.eq(config.audioTokenId));
  // Placeholders look up row 0; their vectors are replaced below.
  const at::Tensor plainIds = at::where(placeholder, at::zeros_like(ids), ids);
  at::Tensor embeddings = language_->embedTokens().lookup(plainIds).mul(
      std::sqrt(static_cast<float>(language_->config().hiddenSize)));
  if (pendingImageEmbeddings) {
    embeddings = placeSoftTokens(embeddings, ids, config.imageTokenId, *pendingImageEmbeddings, "image");
  }
  if (pendingAudioEmbeddings) {
    at::Tensor source = *pendingAudioEmbeddings;
    // More soft tokens than placeholders: the leading ones are kept.
    const std::int64_t placeholders = ids.eq(config.audioTokenId).sum().item<std::int64_t>();
    if (source.dim() == 3 && placeholders > 0 && placeholders < source.size(1)) source = source.narrow(1, 0, placeholders);
    embeddings = placeSoftTokens(embeddings, ids, config.audioTokenId, source, "audio");
  }
  pendingImageEmbeddings.reset();
  pendingAudioEmbeddings.reset();
  return language_->forwardWithIntermediates(plainIds, embeddings).logits;
}

void stageMediaEmbeddings(Gemma4MultimodalTrainableModel& model, const MultimodalTokenizedSample& sample) {
  at::NoGradGuard outsideTheGradient;
  Gemma4MultimodalLLMModel& towers = model.towers();
  model.pendingImageEmbeddings.reset();
  model.pendingAudioEmbeddings.reset();
  if (sample.pixelValues) {
    if (!towers.visionTower() || !towers.visionEmbedder()) {
      throw TessaryError::unsupported("this Gemma 4 checkpoint has no vision tower for the sample's images");
    }
    if (sample.pixelValues->size(0) == 0) throw TessaryError::invalidInput("the sample's pixel values hold no image");
    std::vector<at::Tensor> parts;
    for (std::int64_t i = 0; i < sample.pixelValues->size(0); ++i) {
      parts.push_back((*towers.visionEmbedder())((*towers.visionTower())(sample.pixelValues->narrow(0, i, 1))));
    }
    model.pendingImageEmbeddings = at::cat(parts, 1).detach();
  }
  if (sample.audioFeatures && towers.audioTower() && towers.audioEmbedder()) {
    const at::Tensor& features = *sample.audioFeatures;
    const at::Tensor mask = sample.audioMask ? sample.audioMask->to(at::kBool)
                                             : at::zeros({features.size(0), features.size(1)}, at::kBool);
    model.pendingAudioEmbeddings = (*towers.audioEmbedder())((*towers.audioTower())(features, mask).first).detach();
  }
  towers.pending().pixelValues.reset();
  towers.pending().audioFeatures.reset();
  towers.pending().audioMask.reset();
}

namespace {

MaskedLoss sampleLoss(Gemma4MultimodalTrainableModel& model, const MultimodalBatchIterator::Batch& batch) {
  stageMediaEmbeddings(model, *batch.sample);
  if (batch.tokens.size(1) < 2) return {};
  return maskedLoss([&](const at::Tensor& inputs) { return model.forward(inputs); }, batch.tokens, batch.spans);
}

}  // namespace

float evaluateMultimodalLoss(Gemma4MultimodalTrainableModel& model,
                             const std::vector<MultimodalTokenizedSample>& samples) {
  at::NoGradGuard noGrad;
  MultimodalBatchIterator batches(samples, false);
  double weighted = 0;
  std::int64_t total = 0;
  while (auto batch = batches.next()) {
    const MaskedLoss loss = sampleLoss(model, *batch);
    if (!loss.loss.defined() || loss.counted == 0) continue;
    weighted += loss.loss.item<double>() * static_cast<double>(loss.counted);
    total += loss.counted;
  }
  return total < 1 ? 0.0f : static_cast<float>(weighted / static_cast<double>(total));
}

void trainMultimodalLoRA(Gemma4MultimodalTrainableModel& model, const std::vector<MultimodalTokenizedSample>& trainSamples,
                         const std::vector<MultimodalTokenizedSample>& validSamples, AdamOptimizer& optimizer,
                         std::int64_t iterations, std::int64_t stepsPerReport, std::int64_t stepsPerEval,
                         std::int64_t saveEvery, const std::optional<std::filesystem::path>& weightsFile,
                         bool isFullFineTune, const TrainingProgressCallback& progress) {
  if (trainSamples.empty()) throw TessaryError::invalidInput("training needs at least one sample");
  MultimodalBatchIterator batches(trainSamples, true);
  const auto nextLoss = [&] { return sampleLoss(model, *batches.next()); };
  const auto validate = [&] { return evaluateMultimodalLoss(model, validSamples); };
  runTrainingLoop(model.languageModel(), nextLoss, validate, optimizer,
                  {iterations, stepsPerReport, stepsPerEval, saveEvery, weightsFile, isFullFineTune}, progress);
}

}  // namespace tessary::gemma4
