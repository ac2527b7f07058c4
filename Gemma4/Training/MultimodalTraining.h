// Fine-tuning the language part of a multimodal Gemma 4 model on samples
// with images and audio: one sample a step, its media run through the
// model's own frozen towers outside the gradient and placed at the
// placeholder tokens as ready embeddings.
#pragma once

#include <ATen/core/Tensor.h>

#include <memory>
#include <optional>
#include <vector>

#include "Gemma4/Training/TrainingLoop.h"

namespace tessary::gemma4 {

class Gemma4MultimodalLLMModel;

struct MultimodalTokenizedSample {
  std::vector<std::int32_t> tokens;  // placeholders included
  std::int32_t promptOffset = 0;
  std::optional<at::Tensor> pixelValues{};    // images stacked on the first axis
  std::optional<at::Tensor> audioFeatures{};  // [B, T, mels]
  std::optional<at::Tensor> audioMask{};      // bool [B, T]
};

class MultimodalBatchIterator {
 public:
  struct Batch {
    at::Tensor tokens;  // int32 [1, L]
    at::Tensor spans;   // int32 [1, 2]
    const MultimodalTokenizedSample* sample;
  };
  // Training mode shuffles the sample order each pass and never ends.
  MultimodalBatchIterator(const std::vector<MultimodalTokenizedSample>& samples, bool train);
  std::optional<Batch> next();

 private:
  const std::vector<MultimodalTokenizedSample>& samples_;
  PassOrder order_;
};

// The trainable language model with the runtime model's towers.
class Gemma4MultimodalTrainableModel {
 public:
  // `towers` supplies the vision and audio towers and the placeholder ids;
  // `language` holds the text stack that trains.
  Gemma4MultimodalTrainableModel(std::shared_ptr<TrainableGemma4Model> language,
                                 std::shared_ptr<Gemma4MultimodalLLMModel> towers);

  // ids [B, T] -> logits; pending embeddings go to the placeholders and are
  // cleared once used.
  at::Tensor forward(const at::Tensor& ids);

  TrainableGemma4Model& languageModel() { return *language_; }
  Gemma4MultimodalLLMModel& towers() { return *towers_; }

  std::optional<at::Tensor> pendingImageEmbeddings;
  std::optional<at::Tensor> pendingAudioEmbeddings;

 private:
  std::shared_ptr<TrainableGemma4Model> language_;
  std::shared_ptr<Gemma4MultimodalLLMModel> towers_;
};

// Runs the sample's images (one at a time, in order) and audio through the
// towers without gradients and stages their embeddings; clears the towers'
// own pending raw inputs. Audio without a tower is ignored.
void stageMediaEmbeddings(Gemma4MultimodalTrainableModel& model, const MultimodalTokenizedSample& sample);

float evaluateMultimodalLoss(Gemma4MultimodalTrainableModel& model,
                             const std::vector<MultimodalTokenizedSample>& samples);

void trainMultimodalLoRA(Gemma4MultimodalTrainableModel& model, const std::vector<MultimodalTokenizedSample>& trainSamples,
                         const std::vector<MultimodalTokenizedSample>& validSamples, AdamOptimizer& optimizer,
                         std::int64_t iterations, std::int64_t stepsPerReport, std::int64_t stepsPerEval,
                         std::int64_t saveEvery, const std::optional<std::filesystem::path>& weightsFile,
                         bool isFullFineTune, const TrainingProgressCallback& progress);

}  // namespace tessary::gemma4
