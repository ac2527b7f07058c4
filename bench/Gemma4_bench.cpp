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
//
// Prompt reading is bound by compute instead: the quantised prompt product
// is set next to OpenBLAS sgemm on the dequantised weights of the same shapes.
// The quantised figures run once per instruction set the processor offers
// (suffix /avx2, /avx512; the GEMV also /portable), so both sets are reported
// where AVX-512 is present.
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/full.h>
#include <ATen/ops/mm.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Ops/KernelIsa.h"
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

// The kernels capped at one instruction set for the benchmark's run, with
// the 8-bit input GEMV on or off.
struct OnSet {
  explicit OnSet(KernelIsa isa, bool integerInput = false) {
    limitKernelIsa(isa);
    setQuantisedInputGemv(integerInput);
  }
  ~OnSet() {
    limitKernelIsa(std::nullopt);
    setQuantisedInputGemv(false);
  }
};

void BM_Gemma4DecodeToken_DequantisedFloat32(benchmark::State& state) {
  decodeOneToken(state, denseModel());
}
BENCHMARK(BM_Gemma4DecodeToken_DequantisedFloat32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Sixteen 4096 x 2048 weights (80 MiB packed, well past the last-level cache).
const std::vector<QuantizedTensor>& sixteenWeights() {
  static const std::vector<QuantizedTensor> weights = [] {
    std::vector<QuantizedTensor> all;
    for (int i = 0; i < 16; ++i) all.push_back(quantize(at::randn({4096, 2048}), 4, kGroupSize));
    return all;
  }();
  return weights;
}

// The GEMV alone, one input row per weight, as a decode step runs them.
void quantisedGemv(benchmark::State& state, KernelIsa isa, bool integerInput) {
  readBandwidth();
  const std::vector<QuantizedTensor>& weights = sixteenWeights();
  std::int64_t bytes = 0;
  for (const QuantizedTensor& w : weights) {
    bytes += static_cast<std::int64_t>(w.packed.nbytes() + w.scales.nbytes() + w.biases.nbytes());
  }
  const at::Tensor x = at::randn({1, 2048});
  const OnSet on(isa, integerInput);
  for (auto _ : state) {
    for (const QuantizedTensor& w : weights) benchmark::DoNotOptimize(quantizedMatmul(x, w).data_ptr());
  }
  reportBandwidth(state, bytes);
}

constexpr double kPromptFlops = 16.0 * 2 * 64 * 4096 * 2048;

// A prompt slice of 64 tokens against the same sixteen weights: the blocked
// path that prompt reading takes, as floating-point operations per second.
void quantisedPromptMatmul(benchmark::State& state, KernelIsa isa) {
  const std::vector<QuantizedTensor>& weights = sixteenWeights();
  const at::Tensor x = at::randn({64, 2048});
  const OnSet on(isa);
  for (auto _ : state) {
    for (const QuantizedTensor& w : weights) benchmark::DoNotOptimize(quantizedMatmul(x, w).data_ptr());
  }
  state.counters["GFLOPs"] =
      benchmark::Counter(kPromptFlops * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

// The machine's compute anchor: OpenBLAS sgemm (through at::mm) on the
// dequantised weights of the same shapes.
void BM_Gemma4DequantisedPromptSgemm(benchmark::State& state) {
  std::vector<at::Tensor> transposed;
  for (const QuantizedTensor& w : sixteenWeights()) transposed.push_back(dequantize(w).t().contiguous());
  const at::Tensor x = at::randn({64, 2048});
  for (auto _ : state) {
    for (const at::Tensor& wt : transposed) benchmark::DoNotOptimize(at::mm(x, wt).data_ptr());
  }
  state.counters["GFLOPs"] =
      benchmark::Counter(kPromptFlops * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gemma4DequantisedPromptSgemm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The whole 4-bit model reading a 256-token prompt from an empty cache.
void promptReading(benchmark::State& state, KernelIsa isa) {
  constexpr std::int64_t kTokens = 256;
  const Gemma4LanguageModel& lm = *quantisedModel().lm;
  const at::Tensor ids = at::arange(1, kTokens + 1, at::kLong).unsqueeze(0);
  const OnSet on(isa);
  for (auto _ : state) {
    CacheList caches = lm.makeCache(std::nullopt);
    benchmark::DoNotOptimize(logitsOf(lm, ids, &caches).data_ptr());
  }
  state.counters["tokens_per_s"] = benchmark::Counter(static_cast<double>(kTokens * state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void decodeQuantised(benchmark::State& state, KernelIsa isa, bool integerInput) {
  const OnSet on(isa, integerInput);
  decodeOneToken(state, quantisedModel());
}

std::int64_t greedyToken(const at::Tensor& logits) {
  return logits.select(1, -1).argmax(-1).item<std::int64_t>();
}

// What the 8-bit input GEMV does to generation: 200 decode steps over a
// fixed, varied token sequence (a random model left to itself repeats one
// token), each step's greedy token from the float path and from the 8-bit
// path, counting the steps where they agree, with the largest logit gap
// next to the spread of the logits, and the same agreement between the float
// path and the dequantised float32 twin as the model's own sensitivity.
void greedyAgreement(benchmark::State& state, KernelIsa isa) {
  constexpr int kSteps = 200;
  const Gemma4LanguageModel& lm = *quantisedModel().lm;
  const std::int64_t vocabulary = midSizeConfig().vocabSize;
  std::vector<std::int64_t> feed;
  std::uint64_t seed = 12345;
  for (int step = 0; step < kSteps; ++step) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    feed.push_back(static_cast<std::int64_t>((seed >> 33) % static_cast<std::uint64_t>(vocabulary)));
  }
  const at::Tensor prompt = at::arange(1, kPrompt + 1, at::kLong).unsqueeze(0);
  auto run = [&](bool integerInput, const Gemma4LanguageModel& model) {
    const OnSet on(isa, integerInput);
    CacheList caches = model.makeCache(std::nullopt);
    logitsOf(model, prompt, &caches);
    std::vector<at::Tensor> steps;
    for (std::int64_t token : feed) steps.push_back(logitsOf(model, at::full({1, 1}, token, at::kLong), &caches));
    return at::cat(steps, 1).squeeze(0);  // [steps, vocabulary]
  };
  // The tied head scores a random model's input token far above the rest, so
  // that token is set aside and the greedy choice is taken among the others.
  const at::Tensor fed = at::tensor(feed, at::kLong).unsqueeze(1);
  auto withoutFed = [&](const at::Tensor& logits) {
    return logits.scatter(1, fed, -std::numeric_limits<float>::infinity());
  };
  for (auto _ : state) {
    const at::Tensor exact = withoutFed(run(false, lm));
    const at::Tensor approximate = withoutFed(run(true, lm));
    // How sensitive the random model is: its float32 twin differs from the
    // float path only in rounding.
    const at::Tensor twin = withoutFed(run(false, *denseModel().lm));
    state.counters["twin_agreeing_share"] = exact.argmax(-1).eq(twin.argmax(-1)).to(at::kDouble).mean().item<double>();
    const at::Tensor greedy = exact.argmax(-1);
    state.counters["agreeing_share"] = greedy.eq(approximate.argmax(-1)).to(at::kDouble).mean().item<double>();
    std::vector<std::int64_t> distinct(greedy.data_ptr<std::int64_t>(), greedy.data_ptr<std::int64_t>() + kSteps);
    std::sort(distinct.begin(), distinct.end());
    state.counters["distinct_greedy_tokens"] =
        static_cast<double>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    const at::Tensor finite = exact.isfinite();
    state.counters["max_logit_gap"] = approximate.sub(exact).masked_select(finite).abs().max().item<double>();
    state.counters["first_step_gap"] =
        approximate[0].sub(exact[0]).masked_select(finite[0]).abs().max().item<double>();
    state.counters["logit_spread"] = exact.masked_select(finite).std().item<double>();
  }
}

// The quantised figures once per instruction set the processor offers.
const bool registered = [] {
  for (KernelIsa isa : {KernelIsa::portable, KernelIsa::avx2, KernelIsa::avx512}) {
    if (isa > detectedKernelIsa()) continue;
    const std::string set = std::string("/") + kernelIsaName(isa);
    benchmark::RegisterBenchmark(("BM_Gemma4QuantisedGemv" + set).c_str(), quantisedGemv, isa, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    // The portable set is a fallback; its whole-model figures would only take time.
    if (isa == KernelIsa::portable && detectedKernelIsa() != KernelIsa::portable) continue;
    benchmark::RegisterBenchmark(("BM_Gemma4DecodeToken_Quantised4Bit" + set).c_str(), decodeQuantised, isa, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
    benchmark::RegisterBenchmark(("BM_Gemma4QuantisedPromptMatmul" + set).c_str(), quantisedPromptMatmul, isa)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    benchmark::RegisterBenchmark(("BM_Gemma4PromptReading_Quantised4Bit" + set).c_str(), promptReading, isa)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
    // The 8-bit input GEMV where the set has it.
    if (isa < KernelIsa::avx2) continue;
    benchmark::RegisterBenchmark(("BM_Gemma4QuantisedGemv_Int8Input" + set).c_str(), quantisedGemv, isa, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    benchmark::RegisterBenchmark(("BM_Gemma4DecodeToken_Quantised4Bit_Int8Input" + set).c_str(), decodeQuantised,
                                 isa, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
    benchmark::RegisterBenchmark(("BM_Gemma4GreedyAgreement_Int8Input" + set).c_str(), greedyAgreement, isa)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  }
  return true;
}();

}  // namespace
