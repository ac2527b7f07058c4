#include "Gemma4/Training/Gemma4LoRATrain.h"

#include <ATen/core/Tensor.h>
#include <ATen/Context.h>

#include <cstdio>
#include <iostream>
#include <map>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/Gemma4LoRAError.h"
#include "Gemma4/Training/Gemma4LoRAInference.h"
#include "Profiler/Profiling/ChromeTraceExporter.h"
#include "Profiler/Profiling/MLXProfiler.h"
#include "Profiler/Profiling/SystemMetrics.h"

namespace tessary::gemma4 {
namespace {

using profiler::MLXProfiler;

std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::map<std::string, std::string> runConfiguration(const Gemma4LoRATrain::TrainingConfig& c, std::size_t train,
                                                    std::size_t valid, bool multimodal) {
  std::map<std::string, std::string> out{{"fine_tune_type", Gemma4LoRATrain::rawValue(c.fineTuneType)},
                                         {"model_family", Gemma4LoRADefaults::rawValue(c.modelFamily)},
                                         {"learning_rate", shortestFloatText(c.learningRate)},
                                         {"iterations", std::to_string(c.iterations)},
                                         {"train_samples", std::to_string(train)},
                                         {"valid_samples", std::to_string(valid)}};
  if (multimodal) {
    out["mode"] = "multimodal";
  } else {
    out["batch_size"] = std::to_string(c.batchSize);
    out["grad_clip"] = shortestFloatText(c.gradClipMaxNorm);
  }
  return out;
}

// Adapters or every float weight, then the parameter line; the optimiser of the mode.
AdamOptimizer prepareModel(TrainableGemma4Model& model, const Gemma4LoRATrain::TrainingConfig& config,
                           const AdapterConfiguration& adapter, const char* fullModeLine) {
  const bool full = config.fineTuneType == Gemma4LoRATrain::FineTuneType::full;
  if (full) {
    std::cout << fullModeLine << std::endl;
    model.unfreeze();
  } else {
    convertToAdapters(model, adapter);
  }
  const auto [trainable, total] = Gemma4LoRATrain::parameterCounts(model);
  const double share = total == 0 ? 0.0 : static_cast<double>(trainable) / static_cast<double>(total) * 100.0;
  std::cout << "Parametres trainables: " << trainable << " / " << total << " (" << formatted("%.2f", share) << "%)"
            << std::endl;
  return full ? AdamOptimizer::adamW(config.learningRate) : AdamOptimizer::adam(config.learningRate);
}

void printSummary(const profiler::TrainingSummary& summary, bool multimodal) {
  std::cout << (multimodal ? "\n--- Training Summary (Multimodal) ---" : "\n--- Training Summary ---") << std::endl;
  std::cout << "Iterations: " << summary.totalIterations << std::endl;
  std::cout << "Loss finale: " << formatted("%.4f", summary.finalLoss) << std::endl;
  std::cout << "Meilleure loss: " << formatted("%.4f", summary.bestLoss) << " (iter " << summary.bestIteration << ")"
            << std::endl;
  std::cout << "Tokens/sec moyen: " << formatted("%.1f", summary.avgTokensPerSecond) << std::endl;
  std::cout << "Memoire pic: " << formatted("%.0f", summary.peakMemoryMB) << " Mo" << std::endl;
  if (!multimodal) std::cout << "Duree totale: " << formatted("%.1f", summary.totalTrainingTime) << "s" << std::endl;
}

// Records train and validation reports in the profiler when asked, then
// hands every report to the caller.
TrainingProgressCallback progressWrapper(const Gemma4LoRATrain::TrainingConfig& config,
                                         TrainingProgressCallback caller) {
  return [config, caller = std::move(caller)](const TrainingProgress& event) {
    if (config.enableProfiling) {
      MLXProfiler& profiler = MLXProfiler::shared();
      if (event.kind == TrainingProgress::Kind::train) {
        const auto memory = profiler::SystemMetrics::mlxMemory();
        profiler::TrainingStepMetrics step;
        step.iteration = event.iteration;
        step.loss = event.loss;
        step.tokensPerSecond = event.tokensPerSecond;
        step.learningRate = config.learningRate;
        step.mlxActiveBytes = memory.activeBytes;
        step.mlxPeakBytes = memory.peakBytes;
        step.gpuUtilization = profiler::SystemMetrics::gpuUtilization();
        step.durationUs = 0;
        profiler.recordTrainingStep(step);
      } else if (event.kind == TrainingProgress::Kind::validation) {
        profiler.recordValidation(event.iteration, event.loss, event.validationTime);
      }
    }
    return caller(event);
  };
}

struct RunStart {
  bool full;
  std::filesystem::path weightsFile;
  AdapterConfiguration adapter;
};

// The output folder, the weights file, the adapter configuration and the profiler session.
RunStart startRun(const Gemma4LoRATrain::TrainingConfig& config, std::size_t trainCount, std::size_t validCount,
                  bool multimodal) {
  std::filesystem::create_directories(config.outputDirectory);
  const bool full = config.fineTuneType == Gemma4LoRATrain::FineTuneType::full;
  RunStart run{full, config.outputDirectory / (full ? "model.safetensors" : kAdapterWeightsFile),
               Gemma4LoRATrain::adapterConfiguration(config)};
  if (config.enableProfiling) {
    MLXProfiler::shared().enable();
    MLXProfiler::shared().startTrainingSession(runConfiguration(config, trainCount, validCount, multimodal));
  }
  return run;
}

// "adapter_config.json", then the summary and the trace when profiling.
void finishRun(const Gemma4LoRATrain::TrainingConfig& config, const RunStart& run, bool multimodal) {
  if (!run.full) {
    files::writeFileAtomically(config.outputDirectory / kAdapterConfigFile, json::serialize(run.adapter.toJson()));
  }
  if (!config.enableProfiling) return;
  const auto session = MLXProfiler::shared().activeSession();
  if (!session) return;
  printSummary(MLXProfiler::shared().getTrainingSummary(), multimodal);
  const std::filesystem::path trace = config.outputDirectory / "training_trace.json";
  files::writeFileAtomically(trace, profiler::ChromeTraceExporter::exportSession(*session));
  // The multimodal run writes the trace without a line.
  if (!multimodal) std::cout << "Trace Chrome exportee: " << percentEncodedPath(trace) << std::endl;
}

}  // namespace

std::string Gemma4LoRATrain::rawValue(FineTuneType type) {
  switch (type) {
    case FineTuneType::lora: return "lora";
    case FineTuneType::dora: return "dora";
    case FineTuneType::full: return "full";
  }
  return "lora";
}

std::optional<Gemma4LoRATrain::FineTuneType> Gemma4LoRATrain::fineTuneType(std::string_view raw) {
  for (FineTuneType t : {FineTuneType::lora, FineTuneType::dora, FineTuneType::full}) {
    if (rawValue(t) == raw) return t;
  }
  return std::nullopt;
}

AdapterConfiguration Gemma4LoRATrain::adapterConfiguration(const TrainingConfig& config) {
  return Gemma4LoRADefaults::configuration(config.modelFamily, config.loraRank, config.loraScale, config.numLayers,
                                           std::nullopt, config.fineTuneType == FineTuneType::dora);
}

std::pair<std::int64_t, std::int64_t> Gemma4LoRATrain::parameterCounts(const TrainableModule& model) {
  std::int64_t trainable = 0;
  std::int64_t total = 0;
  for (const auto& entry : model.namedParameters()) total += entry.second.numel();
  for (const auto& entry : model.trainableParameters()) trainable += entry.second.numel();
  return {trainable, total};
}

void Gemma4LoRATrain::train(Gemma4TrainingContainer& container, const std::vector<std::vector<std::int32_t>>& trainData,
                            const std::vector<std::vector<std::int32_t>>& validData, const TrainingConfig& config,
                            const TrainingProgressCallback& progress) {
  const RunStart run = startRun(config, trainData.size(), validData.size(), false);
  const bool full = run.full;
  const std::filesystem::path& weightsFile = run.weightsFile;
  const AdapterConfiguration& adapter = run.adapter;

  container.perform([&](TrainableGemma4Model& model, const Tokenizer*) {
    at::manual_seed(0);  // torch::manual_seed is this same call
    AdamOptimizer optimizer = prepareModel(model, config, adapter, "Mode: Full Fine-Tuning (tous les poids)");
    const TrainingProgressCallback wrapper = progressWrapper(config, progress);

    const auto samplesOf = [&](const std::vector<std::vector<std::int32_t>>& data) {
      std::vector<TokenizedSample> samples;
      for (const auto& tokens : data) {
        if (tokens.size() < 2) continue;
        samples.push_back({tokens, config.maskPrompt ? promptOffsetOf(tokens) : 0});
      }
      return samples;
    };
    const std::vector<TokenizedSample> trainSamples = samplesOf(trainData);
    const std::vector<TokenizedSample> validSamples = samplesOf(validData);
    std::int64_t counted = 0;
    for (const TokenizedSample& s : trainSamples) {
      counted += static_cast<std::int64_t>(s.tokens.size()) - (config.maskPrompt ? s.promptOffset : 0);
    }
    const std::int64_t average = trainSamples.empty() ? 0 : counted / static_cast<std::int64_t>(trainSamples.size());
    std::cout << "Train: " << trainSamples.size() << " samples (avg " << (config.maskPrompt ? "response" : "total")
              << ": " << average << " tokens)" << std::endl;
    trainLoRA(model, trainSamples, validSamples, optimizer, config.iterations, config.batchSize,
              config.stepsPerReport, config.stepsPerEval, config.saveEvery, weightsFile, full, wrapper);
  });

  finishRun(config, run, false);
  std::cout << "Adapter sauvegarde dans " << percentEncodedPath(config.outputDirectory) << std::endl;
}

void Gemma4LoRATrain::trainMultimodal(Gemma4MultimodalTrainableModel& model,
                                      const std::vector<MultimodalTokenizedSample>& trainData,
                                      const std::vector<MultimodalTokenizedSample>& validData,
                                      const TrainingConfig& config, const TrainingProgressCallback& progress) {
  const RunStart run = startRun(config, trainData.size(), validData.size(), true);
  const bool full = run.full;
  // Every float parameter of this tree is already held in float32.
  std::cout << "Modele converti en float32 pour stabilite numerique" << std::endl;
  at::manual_seed(0);
  AdamOptimizer optimizer =
      prepareModel(model.languageModel(), config, run.adapter, "Mode: Full Fine-Tuning multimodal (tous les poids)");
  std::size_t withAudio = 0;
  std::size_t withImages = 0;
  for (const MultimodalTokenizedSample& s : trainData) {
    withAudio += s.audioFeatures.has_value();
    withImages += s.pixelValues.has_value();
  }
  std::cout << "Train multimodal: " << trainData.size() << " samples (" << withAudio << " audio, " << withImages
            << " image)" << std::endl;
  trainMultimodalLoRA(model, trainData, validData, optimizer, config.iterations, config.stepsPerReport,
                      config.stepsPerEval, config.saveEvery, run.weightsFile, full, progressWrapper(config, progress));

  finishRun(config, run, true);
  std::cout << "Adapter multimodal sauvegarde dans " << percentEncodedPath(config.outputDirectory) << std::endl;
}

float Gemma4LoRATrain::evaluate(Gemma4TrainingContainer& container, const std::vector<std::string>& testData,
                                std::int64_t batchSize) {
  return container.perform([&](TrainableGemma4Model& model, const Tokenizer* tokenizer) {
    if (!tokenizer) throw TessaryError::invalidInput("evaluation needs the model's tokenizer");
    std::vector<TokenizedSample> samples;
    for (const std::string& text : testData) {
      const std::vector<std::int64_t> ids = tokenizer->encode(text, true);
      samples.push_back({std::vector<std::int32_t>(ids.begin(), ids.end()), 0});
    }
    model.eval();
    return evaluateLoss(model, samples, batchSize);
  });
}

}  // namespace tessary::gemma4
