#include "Profiler/Profiling/TrainingMetrics.h"

#include "Profiler/Profiling/JsonFields.h"

namespace tessary::profiler {
using jsonfields::required;

json::Json toJson(const TrainingStepMetrics& m) {
  json::Json out;
  out["iteration"] = m.iteration;
  out["loss"] = m.loss;
  out["tokensPerSecond"] = m.tokensPerSecond;
  out["learningRate"] = m.learningRate;
  out["mlxActiveBytes"] = m.mlxActiveBytes;
  out["mlxPeakBytes"] = m.mlxPeakBytes;
  out["gpuUtilization"] = m.gpuUtilization;
  out["durationUs"] = m.durationUs;
  return out;
}

TrainingStepMetrics trainingStepMetricsFromJson(const json::Value& v) {
  return TrainingStepMetrics{required(v, "iteration").get<std::int64_t>(),
                             required(v, "loss").get<float>(),
                             required(v, "tokensPerSecond").get<double>(),
                             required(v, "learningRate").get<float>(),
                             required(v, "mlxActiveBytes").get<std::int64_t>(),
                             required(v, "mlxPeakBytes").get<std::int64_t>(),
                             required(v, "gpuUtilization").get<std::int64_t>(),
                             required(v, "durationUs").get<std::uint64_t>()};
}

json::Json toJson(const ValidationMetrics& m) {
  json::Json out;
  out["iteration"] = m.iteration;
  out["loss"] = m.loss;
  out["duration"] = m.duration;
  return out;
}

ValidationMetrics validationMetricsFromJson(const json::Value& v) {
  return ValidationMetrics{required(v, "iteration").get<std::int64_t>(), required(v, "loss").get<float>(),
                           required(v, "duration").get<double>()};
}

}  // namespace tessary::profiler
