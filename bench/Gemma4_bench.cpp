// One decoded token of a mid-size Gemma 4 text model: 4-bit packed weights
// through our quantised kernels next to the same model dequantised to
// float32, and both next to the machine's plain memory-read bandwidth,
// measured in the same run with the same threads. A decode step reads every
// weight once, so it is bound by memory: bytes read per token over the step
// time shows how close the kernels come to that bound.
//
// The model: hidden 2048, 16 layers (sliding x4 then full), 8 query heads and
// 2 key-value heads of width 256, MLP width 4096, a vocabulary of 32768 (the
// real 262144 would make the float32 twin alone 2 GiB larger), prompt of 32.
#include <ATen/ops/arange.h>
#include <ATen/ops/full.h>
#include <ATen/ops/randn.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Gemma4/Ops/ParallelFor.h"
#include "Gemma4/Ops/Quantized.h"
#include "Gemma4/Text/Gemma4TextModel.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace {

using namespace tessary::gemma4;

constexpr int kGroupSize = 64;
constexpr std::int64_t kPrompt = 32;

Gemma4TextConfig midSizeConfig() {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.hiddenSize = 2048;
  c.numHiddenLayers = 16;
  c.intermediateSize = 4096;
  c.numAttentionHeads = 8;
  c.numKeyValueHeads = 2;
  c.headDim = 256;
  c.vocabSize = 32768;
  c.slidingWindow = 512;
  c.slidingWindowPattern = 5;
  return c;
}

// Bytes of every tensor of the table: what one decode step reads (the tied
// embedding is read whole as the output head; the row lookup is noise).
std::int64_t tableBytes(const TensorMap& weights) {
  std::int64_t bytes = 0;
  for (const auto& [key, tensor] : weights) bytes += static_cast<std::int64_t>(tensor.nbytes());
  return bytes;
}

struct Model {
  std::unique_ptr<Gemma4LanguageModel> lm;
  std::int64_t weightBytes = 0;
};

const Model& quantisedModel() {
  static const Model model = [] {
    const TensorMap weights = randomTextWeights(midSizeConfig(), {1, 4, kGroupSize});
    return Model{std::make_unique<Gemma4LanguageModel>(
                     midSizeConfig(), WeightReader(weights, kGroupSize).child("language_model")),
                 tableBytes(weights)};
  }();
  return model;
}

const Model& denseModel() {
  static const Model model = [] {
    const TensorMap weights =
        dequantizedTwin(randomTextWeights(midSizeConfig(), {1, 4, kGroupSize}), kGroupSize);
    return Model{std::make_unique<Gemma4LanguageModel>(
                     midSizeConfig(), WeightReader(weights, kGroupSize).child("language_model")),
                 tableBytes(weights)};
  }();
  return model;
}

// Summing 1 GiB of 64-bit words on the intra-op threads the kernels use; the
// best of five passes.
double readBandwidth() {
  static const double bytesPerSecond = [] {
    const std::int64_t words = (std::int64_t{1} << 30) / 8;
    std::vector<std::uint64_t> buffer(static_cast<std::size_t>(words));
    at::parallel_for(0, words, 1 << 16, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t i = begin; i < end; ++i)
        buffer[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(i);
    });
    double best = 0;
    for (int pass = 0; pass < 5; ++pass) {
      std::vector<std::uint64_t> partial(static_cast<std::size_t>(at::get_num_threads()) * 8, 0);
      const auto start = std::chrono::steady_clock::now();
      at::parallel_for(0, words, 1 << 16, [&](std::int64_t begin, std::int64_t end) {
        // Four chains, so the adds keep up with the loads.
        std::uint64_t a = 0, b = 0, c = 0, d = 0;
        const std::uint64_t* p = buffer.data() + begin;
        const std::uint64_t* const last = buffer.data() + end;
        for (; p + 4 <= last; p += 4) {
          a += p[0];
          b += p[1];
          c += p[2];
          d += p[3];
        }
        for (; p < last; ++p) a += *p;
        partial[static_cast<std::size_t>(at::get_thread_num()) * 8] += a + b + c + d;
      });
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(partial.data());
      best = std::max(best, static_cast<double>(words * 8) / seconds);
    }
    return best;
  }();
  return bytesPerSecond;
}

void BM_MemoryReadBandwidth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readBandwidth());
  state.counters["read_GBps"] = readBandwidth() / 1e9;
  state.counters["threads"] = at::get_num_threads();
}
BENCHMARK(BM_MemoryReadBandwidth)->Iterations(1);

at::Tensor logitsOf(const Gemma4LanguageModel& lm, const at::Tensor& ids, CacheList* caches) {
  TextForwardInputs in;
  in.inputs = ids;
  in.cache = caches;
  return lm(in);
}

// Bytes per token over the step time, as a counter and as a share of the
// measured read bandwidth.
void reportBandwidth(benchmark::State& state, std::int64_t bytesPerIteration) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["weights_MiB"] = static_cast<double>(bytesPerIteration) / (1 << 20);
  state.counters["weights_GBps"] = benchmark::Counter(
      iterations * static_cast<double>(bytesPerIteration) / 1e9, benchmark::Counter::kIsRate);
  state.counters["of_read_bw"] = benchmark::Counter(
      iterations * static_cast<double>(bytesPerIteration) / readBandwidth(), benchmark::Counter::kIsRate);
}

void decodeOneToken(benchmark::State& state, const Model& model) {
  readBandwidth();
  const Gemma4LanguageModel& lm = *model.lm;
  CacheList caches = lm.makeCache(std::nullopt);
  logitsOf(lm, at::arange(1, kPrompt + 1, at::kLong).unsqueeze(0), &caches);
  const at::Tensor token = at::full({1, 1}, 7, at::kLong);
  for (auto _ : state) {
    const at::Tensor logits = logitsOf(lm, token, &caches);
    benchmark::DoNotOptimize(logits.data_ptr());
    // Back to the prompt, so every step attends over the same length.
    for (auto& cache : caches) cache->trim(1);
  }
  state.counters["tokens_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  reportBandwidth(state, model.weightBytes);
}

void BM_Gemma4DecodeToken_Quantised4Bit(benchmark::State& state) {
  decodeOneToken(state, quantisedModel());
}
void BM_Gemma4DecodeToken_DequantisedFloat32(benchmark::State& state) {
  decodeOneToken(state, denseModel());
}
BENCHMARK(BM_Gemma4DecodeToken_Quantised4Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Gemma4DecodeToken_DequantisedFloat32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The GEMV alone: sixteen 4096 x 2048 weights (80 MiB packed, well past the
// last-level cache), one input row each, as a decode step runs them.
void BM_Gemma4QuantisedGemv(benchmark::State& state) {
  readBandwidth();
  std::vector<QuantizedTensor> weights;
  std::int64_t bytes = 0;
  for (int i = 0; i < 16; ++i) {
    weights.push_back(quantize(at::randn({4096, 2048}), 4, kGroupSize));
    bytes += static_cast<std::int64_t>(weights.back().packed.nbytes() + weights.back().scales.nbytes() +
                                       weights.back().biases.nbytes());
  }
  const at::Tensor x = at::randn({1, 2048});
  for (auto _ : state) {
    for (const QuantizedTensor& w : weights) benchmark::DoNotOptimize(quantizedMatmul(x, w).data_ptr());
  }
  reportBandwidth(state, bytes);
}
BENCHMARK(BM_Gemma4QuantisedGemv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

// A prompt slice of 64 tokens against the same sixteen weights: the blockwise
// path that prefill takes, as multiply-adds per second.
void BM_Gemma4QuantisedPromptMatmul(benchmark::State& state) {
  std::vector<QuantizedTensor> weights;
  for (int i = 0; i < 16; ++i) weights.push_back(quantize(at::randn({4096, 2048}), 4, kGroupSize));
  const at::Tensor x = at::randn({64, 2048});
  for (auto _ : state) {
    for (const QuantizedTensor& w : weights) benchmark::DoNotOptimize(quantizedMatmul(x, w).data_ptr());
  }
  state.counters["GFLOPs"] = benchmark::Counter(16.0 * 2 * 64 * 4096 * 2048 * static_cast<double>(state.iterations()) / 1e9,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gemma4QuantisedPromptMatmul)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
