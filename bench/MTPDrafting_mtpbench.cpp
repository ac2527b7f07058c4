// Speculative decoding with an assistant drafter next to plain greedy
// decoding on a mid-size random 4-bit Gemma 4 target: tokens per second and
// the drafter's accept rate, with a random drafter and with one that
// proposes the target's own greedy tokens (every proposal accepted), at a
// block size of 4.
#include <benchmark/benchmark.h>

#include <ATen/ops/tensor.h>

#include <memory>

#include "Core/Json/Coding.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/MTP/Gemma4MTPPipeline.h"
#include "Gemma4/MTP/OwnTokenDrafter.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Tokenizer/TinyTokenizerJson.h"

namespace {

using namespace tessary;
using namespace tessary::gemma4;

// Hidden 512, 8 layers (three sliding then one full, twice), 8 query heads
// and 2 key-value heads of width 64, MLP width 2048, vocabulary 4096; 4-bit.
const char* kTargetConfig = R"({"model_type": "gemma4",
  "text_config": {"model_type": "gemma4_text", "hidden_size": 512, "num_hidden_layers": 8,
  "intermediate_size": 2048, "num_attention_heads": 8, "head_dim": 64, "num_key_value_heads": 2,
  "vocab_size": 4096, "sliding_window": 512, "sliding_window_pattern": 4}})";

constexpr int kTokens = 64;
constexpr int kBlockSize = 4;
const std::vector<std::int64_t> kPrompt{2, 105, 2000, 300, 41, 999, 7, 1234, 18, 3000, 106, 12};

struct Bench {
  std::shared_ptr<Gemma4LoadedContainer> target;
  Gemma4TextConfig config;
  std::vector<std::int64_t> greedy;
};

Bench& bench() {
  static Bench* b = [] {
    auto* out = new Bench;
    out->config = json::decodeText<Gemma4Config>(kTargetConfig).textConfig;
    auto model = std::make_unique<Gemma4LLMModel>(out->config);
    model->loadWeights(randomTextWeights(out->config, {11, 4, 64}), 64);
    LoadedModel loaded{std::move(model), makeJsonBpeTokenizer(tinyTokenizerJson(4096), "<bos>", "<eos>")};
    out->greedy = greedyDecode(*loaded.model, kPrompt, kTokens);
    out->target = std::make_shared<Gemma4LoadedContainer>(std::move(loaded));
    return out;
  }();
  return *b;
}

std::shared_ptr<Gemma4BlockDrafter> randomDrafter() {
  Gemma4AssistantConfig c;
  c.modelType = "gemma4_assistant";
  c.textConfig = bench().config;
  c.textConfig.hiddenSize = 256;
  c.textConfig.numHiddenLayers = 2;
  c.textConfig.intermediateSize = 1024;
  c.textConfig.slidingWindowPattern = 2;
  c.textConfig.hiddenSizePerLayerInput = 0;
  c.backboneHiddenSize = bench().config.hiddenSize;
  return std::make_shared<Gemma4AssistantDraftModel>(c, randomDrafterWeights(c, 12));
}

void BM_GreedyDecode(benchmark::State& state) {
  auto& b = bench();  // built before the timing starts
  std::size_t tokens = 0;
  for (auto _ : state)
    tokens += b.target->perform([](LoadedModel& m) { return greedyDecode(*m.model, kPrompt, kTokens); }).size();
  state.counters["tokens_per_second"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void runDrafting(benchmark::State& state, const std::shared_ptr<Gemma4BlockDrafter>& drafter) {
  Gemma4MTPPipeline pipeline(bench().target, drafter);  // the target is built before the timing starts
  const bool sequentialVerify = state.range(0) != 0;
  std::size_t tokens = 0;
  for (auto _ : state) {
    const auto stream = pipeline.mtpStreamFromTokens(kPrompt, kBlockSize, kTokens, sequentialVerify);
    while (stream->next()) ++tokens;
  }
  state.counters["tokens_per_second"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["accept_rate"] = pipeline.lastStats().acceptRate();
}

void BM_MTPRandomDrafter(benchmark::State& state) { runDrafting(state, randomDrafter()); }

void BM_MTPOwnTokenDrafter(benchmark::State& state) {
  runDrafting(state, std::make_shared<OwnTokenDrafter>(bench().greedy, static_cast<std::int64_t>(kPrompt.size())));
}

BENCHMARK(BM_GreedyDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: 0 verifies a block in one pass, 1 one position at a time.
BENCHMARK(BM_MTPRandomDrafter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MTPOwnTokenDrafter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
