// The text fine-tuning loop: length-sorted batches, the masked loss, one
// optimiser step per batch, reports, validations, checkpoints and the final
// weights, with the caller able to stop after any report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "Gemma4/Training/AdamOptimizer.h"
#include "Gemma4/Training/TrainableGemma4.h"
#include "Gemma4/Training/TrainingBatches.h"

namespace tessary::gemma4 {

struct TrainingProgress {
  enum class Kind { train, validation, save };
  Kind kind = Kind::train;
  std::int64_t iteration = 0;           // 0-based step index
  float loss = 0;                       // train and validation
  double iterationsPerSecond = 0;       // train
  double tokensPerSecond = 0;           // train
  double validationTime = 0;            // validation, seconds
  std::filesystem::path weightsFile{};  // save
};

enum class ProgressDisposition { more, stop };
using TrainingProgressCallback = std::function<ProgressDisposition(const TrainingProgress&)>;

// Runs `iterations` steps (at least 1). A batch whose loss is not finite
// (no counted target: 0 / 0) makes no update and is left out of the
// reported mean; it still counts as a step. Throws TessaryError::invalidInput
// for zero cadences or no training samples, and what the weights writer throws.
void trainLoRA(TrainableGemma4Model& model, const std::vector<TokenizedSample>& trainSamples,
               const std::vector<TokenizedSample>& validSamples, AdamOptimizer& optimizer, std::int64_t iterations,
               std::int64_t batchSize, std::int64_t stepsPerReport, std::int64_t stepsPerEval, std::int64_t saveEvery,
               const std::optional<std::filesystem::path>& weightsFile, bool isFullFineTune,
               const TrainingProgressCallback& progress);

// The cadence shared by the text and multimodal loops: each step asks
// `nextLoss` for the next batch's masked loss (a null loss: no target
// column), and validations call `validate` between the switches to
// evaluation mode and back.
struct LoopCadence {
  std::int64_t iterations = 1;
  std::int64_t stepsPerReport = 1;
  std::int64_t stepsPerEval = 1;
  std::int64_t saveEvery = 1;
  std::optional<std::filesystem::path> weightsFile{};
  bool isFullFineTune = false;
};
void runTrainingLoop(TrainableModule& model, const std::function<MaskedLoss()>& nextLoss,
                     const std::function<float()>& validate, AdamOptimizer& optimizer, const LoopCadence& cadence,
                     const TrainingProgressCallback& progress);

// Every parameter (full fine-tuning; packed words stored as U32) or only
// the trainable ones, written atomically.
void writeTrainedWeights(const TrainableModule& model, const std::filesystem::path& file, bool allParameters);

}  // namespace tessary::gemma4
