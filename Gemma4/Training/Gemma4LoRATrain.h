// Fine-tuning a loaded Gemma 4 model with LoRA or DoRA adapters or on all
// weights, from token-id lists; and the mean loss of raw texts. Progress is
// printed on standard output (French, without accents) and reported to the
// caller's callback.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Training/Gemma4LoRADefaults.h"
#include "Gemma4/Training/Gemma4TrainingContainer.h"
#include "Gemma4/Training/MultimodalTraining.h"
#include "Gemma4/Training/TrainingLoop.h"

namespace tessary::gemma4 {

struct Gemma4LoRATrain {
  Gemma4LoRATrain() = delete;

  enum class FineTuneType { lora, dora, full };
  static std::string rawValue(FineTuneType type);
  static std::optional<FineTuneType> fineTuneType(std::string_view rawValue);

  struct TrainingConfig {
    FineTuneType fineTuneType;
    std::int64_t loraRank;
    float loraScale;
    std::optional<std::int64_t> numLayers;
    Gemma4LoRADefaults::ModelFamily modelFamily;
    float learningRate;
    std::int64_t batchSize;
    std::int64_t iterations;
    std::int64_t stepsPerReport;
    std::int64_t stepsPerEval;
    std::int64_t saveEvery;
    std::filesystem::path outputDirectory;
    bool maskPrompt;
    float gradClipMaxNorm;  // recorded only; the loop clips nothing
    bool enableProfiling;
  };

  // Writes "adapters.safetensors" (or "model.safetensors" for full) and
  // "adapter_config.json" into the output folder, plus "training_trace.json"
  // when profiling. Errors pass through unchanged.
  static void train(Gemma4TrainingContainer& container, const std::vector<std::vector<std::int32_t>>& trainData,
                    const std::vector<std::vector<std::int32_t>>& validData, const TrainingConfig& config,
                    const TrainingProgressCallback& progress);

  // The multimodal path: every sample kept as given (one a step), media
  // through the frozen towers; the caller serialises use of the model.
  static void trainMultimodal(Gemma4MultimodalTrainableModel& model, const std::vector<MultimodalTokenizedSample>& trainData,
                              const std::vector<MultimodalTokenizedSample>& validData, const TrainingConfig& config,
                              const TrainingProgressCallback& progress);

  // The token-weighted mean next-token loss of the texts, encoded with the
  // container's tokenizer. Throws TessaryError::invalidInput without one.
  static float evaluate(Gemma4TrainingContainer& container, const std::vector<std::string>& testData,
                        std::int64_t batchSize);

  // The adapter configuration of a run (none for full fine-tuning).
  static AdapterConfiguration adapterConfiguration(const TrainingConfig& config);
  // "trainable / total" over the stored arrays (packed words as stored).
  static std::pair<std::int64_t, std::int64_t> parameterCounts(const TrainableModule& model);
};

}  // namespace tessary::gemma4
