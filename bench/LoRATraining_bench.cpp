// One LoRA training step (rank 8 on the last 4 layers, batch 4 × 256) on a
// mid-size random 4-bit model, next to a no-gradient forward of the same
// batch without adapters. Compare the two times; "peak_MB" is the tensor
// framework's high-water mark.
#include <ATen/ops/randint.h>
#include <ATen/ops/tensor.h>
#include <benchmark/benchmark.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <memory>

#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/TrainingBatches.h"
#include "Gemma4/Training/AdamOptimizer.h"
#include "Profiler/Profiling/SystemMetrics.h"

namespace {

using namespace tessary::gemma4;

// Hidden 512, 8 layers, 8 query and 2 key-value heads of 64, MLP 2048,
// vocabulary 4096, weights packed at 4 bits in groups of 64.
Gemma4TextConfig benchConfig() {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.hiddenSize = 512;
  c.numHiddenLayers = 8;
  c.intermediateSize = 2048;
  c.numAttentionHeads = 8;
  c.headDim = 64;
  c.numKeyValueHeads = 2;
  c.vocabSize = 4096;
  c.slidingWindow = 512;
  c.slidingWindowPattern = 4;
  return c;
}

std::shared_ptr<TrainableGemma4Model> benchModel() {
  const Gemma4TextConfig config = benchConfig();
  return TrainableGemma4Model::load(config, randomTextWeights(config, {.seed = 3, .quantizedBits = 4}), 64);
}

at::Tensor benchTokens() {
  return at::randint(1, 4096, {4, 256}, at::TensorOptions().dtype(at::kInt));
}

void reportPeak(benchmark::State& state) {
  state.counters["peak_MB"] = tessary::profiler::SystemMetrics::mlxMemory().peakMB();
}

// Registered first: the high-water mark only grows, so the forward's comes first.
void BM_NoGradForwardWithoutAdapters(benchmark::State& state) {
  tessary::profiler::SystemMetrics::mlxMemory();  // counting starts here
  const auto model = benchModel();
  const at::Tensor inputs = benchTokens().slice(1, 0, 255).to(at::kLong);
  at::NoGradGuard noGrad;
  for (auto _ : state) benchmark::DoNotOptimize(model->forward(inputs));
  reportPeak(state);
}
BENCHMARK(BM_NoGradForwardWithoutAdapters)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoRATrainingStep(benchmark::State& state) {
  const auto model = benchModel();
  convertToAdapters(*model, {.numLayers = 4, .rank = 8, .scale = 20.0f});
  model->train();
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-5f);
  const auto trainable = model->trainableParameters();
  const at::Tensor tokens = benchTokens();
  const at::Tensor spans = at::tensor(std::vector<std::int32_t>{0, 256, 0, 256, 0, 256, 0, 256}).reshape({4, 2});
  for (auto _ : state) {
    const MaskedLoss loss = maskedLoss(*model, tokens, spans);
    loss.loss.backward();
    optimizer.step(trainable);
    benchmark::DoNotOptimize(loss.loss.item<float>());
  }
  reportPeak(state);
}
BENCHMARK(BM_LoRATrainingStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
