// What a training loop reports to the profiler per step and per validation
// pass, and the summary of a run.
#pragma once

#include <cstdint>

#include "Core/Json/Json.h"

namespace tessary::profiler {

struct TrainingStepMetrics {
  std::int64_t iteration = 0;
  float loss = 0;
  double tokensPerSecond = 0;
  float learningRate = 0;
  std::int64_t mlxActiveBytes = 0;
  std::int64_t mlxPeakBytes = 0;
  std::int64_t gpuUtilization = 0;
  std::uint64_t durationUs = 0;
};

struct ValidationMetrics {
  std::int64_t iteration = 0;
  float loss = 0;
  double duration = 0;  // seconds
};

struct TrainingSummary {
  std::int64_t totalIterations = 0;
  float finalLoss = 0;
  float bestLoss = 0;
  std::int64_t bestIteration = 0;
  double avgTokensPerSecond = 0;
  double peakMemoryMB = 0;
  double totalTrainingTime = 0;
};

json::Json toJson(const TrainingStepMetrics& metrics);
TrainingStepMetrics trainingStepMetricsFromJson(const json::Value& value);
json::Json toJson(const ValidationMetrics& metrics);
ValidationMetrics validationMetricsFromJson(const json::Value& value);

}  // namespace tessary::profiler
