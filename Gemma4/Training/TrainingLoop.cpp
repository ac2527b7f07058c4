#include "Gemma4/Training/TrainingLoop.h"

#include <chrono>
#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void writeTrainedWeights(const TrainableModule& model, const std::filesystem::path& file, bool allParameters) {
  std::vector<StoredTensor> tensors;
  const auto parameters = allParameters ? model.namedParameters() : model.trainableParameters();
  for (const auto& [path, tensor] : parameters) {
    StoredTensor stored{path, tensor.detach().contiguous()};
    // Packed quantised words are the only int32 parameters.
    if (tensor.scalar_type() == at::kInt) stored.dtype = DType::U32;
    tensors.push_back(std::move(stored));
  }
  writeSafeTensors(file, tensors);
}

void runTrainingLoop(TrainableModule& model, const std::function<MaskedLoss()>& nextLoss,
                     const std::function<float()>& validate, AdamOptimizer& optimizer, const LoopCadence& cadence,
                     const TrainingProgressCallback& progress) {
  if (cadence.stepsPerReport < 1 || cadence.stepsPerEval < 1 || (cadence.weightsFile && cadence.saveEvery < 1)) {
    throw TessaryError::invalidInput("report, validation and save cadences must be at least 1");
  }
  model.train();
  auto clock = Clock::now();
  const std::int64_t steps = std::max<std::int64_t>(cadence.iterations, 1);
  std::vector<float> losses;
  std::int64_t tokens = 0;
  const auto trainable = model.trainableParameters();

  for (std::int64_t i = 0; i < steps; ++i) {
    const MaskedLoss loss = nextLoss();
    float stepLoss = std::nanf("");
    if (loss.loss.defined()) {
      stepLoss = loss.loss.item<float>();
      tokens += loss.counted;
      if (std::isfinite(stepLoss)) {
        loss.loss.backward();
        optimizer.step(trainable);
      }
    }
    // A batch with nothing counted would spread NaN into every weight.
    if (std::isfinite(stepLoss)) losses.push_back(stepLoss);
    for (const auto& entry : trainable) entry.second.mutable_grad() = at::Tensor();

    if ((i + 1) % cadence.stepsPerReport == 0) {
      const double elapsed = secondsSince(clock);
      float mean = std::nanf("");
      if (!losses.empty()) {
        double sum = 0;
        for (float l : losses) sum += l;
        mean = static_cast<float>(sum / static_cast<double>(losses.size()));
      }
      TrainingProgress report{TrainingProgress::Kind::train, i, mean,
                              static_cast<double>(cadence.stepsPerReport) / elapsed,
                              static_cast<double>(tokens) / elapsed};
      if (progress(report) == ProgressDisposition::stop) break;
      losses.clear();
      tokens = 0;
      clock = Clock::now();
    }
    if (i == 0 || (i + 1) % cadence.stepsPerEval == 0) {
      const auto started = Clock::now();
      model.eval();
      const float validation = validate();
      model.train();
      TrainingProgress report;
      report.kind = TrainingProgress::Kind::validation;
      report.iteration = i;
      report.loss = validation;
      report.validationTime = secondsSince(started);
      if (progress(report) == ProgressDisposition::stop) break;
      clock = Clock::now();
    }
    if (cadence.weightsFile && (i + 1) % cadence.saveEvery == 0) {
      writeTrainedWeights(model, *cadence.weightsFile, cadence.isFullFineTune);
      TrainingProgress report;
      report.kind = TrainingProgress::Kind::save;
      report.iteration = i;
      report.weightsFile = *cadence.weightsFile;
      if (progress(report) == ProgressDisposition::stop) break;
      clock = Clock::now();
    }
  }
  if (cadence.weightsFile) writeTrainedWeights(model, *cadence.weightsFile, cadence.isFullFineTune);
}

void trainLoRA(TrainableGemma4Model& model, const std::vector<TokenizedSample>& trainSamples,
               const std::vector<TokenizedSample>& validSamples, AdamOptimizer& optimizer, std::int64_t iterations,
               std::int64_t batchSize, std::int64_t stepsPerReport, std::int64_t stepsPerEval, std::int64_t saveEvery,
               const std::optional<std::filesystem::path>& weightsFile, bool isFullFineTune,
               const TrainingProgressCallback& progress) {
  if (trainSamples.empty()) throw TessaryError::invalidInput("training needs at least one sample");
  TrainingBatchIterator batches(trainSamples, batchSize, true);
  const auto nextLoss = [&] {
    const TrainingBatchIterator::Batch batch = *batches.next();
    if (batch.tokens.size(1) < 2) return MaskedLoss{};
    return maskedLoss(model, batch.tokens, batch.spans);
  };
  const auto validate = [&] { return evaluateLoss(model, validSamples, batchSize); };
  runTrainingLoop(model, nextLoss, validate, optimizer,
                  {iterations, stepsPerReport, stepsPerEval, saveEvery, weightsFile, isFullFineTune}, progress);
}

}  // namespace tessary::gemma4
