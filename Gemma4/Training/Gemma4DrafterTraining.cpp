#include "Gemma4/Training/Gemma4DrafterTraining.h"

#include <ATen/ops/arange.h>
#include <ATen/ops/argmax.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/logsumexp.h>
#include <ATen/ops/scalar_tensor.h>
#include <ATen/ops/tanh.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <random>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPrefix = "[drafter-train] ";

template <class... Args>
std::string formatted(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

void printLine(const std::string& text) { std::cout << kPrefix << text << std::endl; }

// Keys j that query p may see: j ≤ p and, with a window, p − j < window.
at::Tensor keysUpToQuery(std::int64_t queries, std::int64_t keys, std::optional<std::int64_t> window) {
  const at::Tensor q = at::arange(queries, at::kLong).unsqueeze(1);
  const at::Tensor k = at::arange(keys, at::kLong).unsqueeze(0);
  at::Tensor allowed = k.le(q);
  if (window) allowed = allowed.logical_and(q.sub(k).lt(*window));
  return allowed;
}

std::pair<at::Tensor, at::Tensor> sharedPair(const TextForwardOutput& out, std::int64_t index) {
  const auto& intermediates = out.intermediates;
  if (index < 0 || index >= static_cast<std::int64_t>(intermediates.size()) ||
      !intermediates[static_cast<std::size_t>(index)] || !intermediates[static_cast<std::size_t>(index)]->keys.defined() ||
      !intermediates[static_cast<std::size_t>(index)]->values.defined()) {
    throw TessaryError::invalidInput("Cannot extract shared K/V from target intermediates");
  }
  const LayerIntermediate& layer = *intermediates[static_cast<std::size_t>(index)];
  return {layer.keys.detach(), layer.values.detach()};
}

at::Tensor stackChunks(const std::vector<std::vector<std::int32_t>>& chunks, const std::vector<std::size_t>& picks) {
  std::vector<std::int32_t> flat;
  for (std::size_t pick : picks) flat.insert(flat.end(), chunks[pick].begin(), chunks[pick].end());
  const auto rows = static_cast<std::int64_t>(picks.size());
  const auto length = static_cast<std::int64_t>(chunks[picks.front()].size());
  return at::from_blob(flat.data(), {rows, length}, at::kInt).clone();
}

}  // namespace

std::vector<std::vector<std::int32_t>> Gemma4DrafterTraining::chunks(
    const std::vector<std::vector<std::int32_t>>& samples, std::int64_t length) {
  std::vector<std::vector<std::int32_t>> out;
  if (length <= 0) return out;
  const auto size = static_cast<std::size_t>(length);
  for (const auto& sample : samples) {
    for (std::size_t start = 0; start + size <= sample.size(); start += size) {
      out.emplace_back(sample.begin() + static_cast<std::ptrdiff_t>(start),
                       sample.begin() + static_cast<std::ptrdiff_t>(start + size));
    }
  }
  return out;
}

std::vector<std::vector<std::size_t>> Gemma4DrafterTraining::validationBatches(std::size_t chunkCount,
                                                                              std::int64_t batchSize,
                                                                              std::int64_t validBatches) {
  std::vector<std::vector<std::size_t>> batches;
  if (chunkCount == 0) return batches;
  const auto size = static_cast<std::size_t>(std::max<std::int64_t>(batchSize, 1));
  std::size_t n = chunkCount / size;
  if (static_cast<std::int64_t>(n) > validBatches) n = static_cast<std::size_t>(std::max<std::int64_t>(validBatches, 0));
  n = std::max<std::size_t>(n, 1);
  for (std::size_t b = 0; b < n; ++b) {
    std::vector<std::size_t> batch;
    for (std::size_t i = 0; i < size; ++i) batch.push_back((b * size + i) % chunkCount);
    batches.push_back(std::move(batch));
  }
  return batches;
}

std::filesystem::path Gemma4DrafterTraining::bestFile(const std::filesystem::path& weightsFile) {
  std::filesystem::path best = weightsFile;
  return best.replace_extension("best.safetensors");
}

at::Tensor Gemma4DrafterTraining::drafterLogits(const TrainableAssistantDraftModel& drafter, const at::Tensor& inputs,
                                                const SharedKVMap& sharedKV, std::int64_t slidingWindow) {
  const std::int64_t queries = inputs.size(1);
  AttentionMasksByKind masks;
  for (const auto& [kind, kv] : sharedKV) {
    const std::optional<std::int64_t> window =
        kind == kSlidingAttention ? std::optional<std::int64_t>(slidingWindow) : std::nullopt;
    masks.emplace(kind, AttentionMask::fromArray(keysUpToQuery(queries, kv.first.size(2), window)));
  }
  return drafter.trainForward(inputs, sharedKV, 1, masks).second;
}

Gemma4DrafterTraining::Loss Gemma4DrafterTraining::drafterLoss(const TrainableAssistantDraftModel& drafter,
                                                               const Gemma4LanguageModel& target,
                                                               const at::Tensor& batchTokens,
                                                               std::int64_t lastFullCacheIdx,
                                                               std::int64_t lastSlidingCacheIdx) {
  if (batchTokens.dim() != 2 || batchTokens.size(1) < 3) {
    throw TessaryError::invalidInput("the drafter loss needs token batches of at least three positions");
  }
  const std::int64_t batch = batchTokens.size(0);
  const std::int64_t length = batchTokens.size(1);
  const at::Tensor ids = batchTokens.to(at::kLong);

  // Nothing taken from the target carries a gradient.
  at::Tensor choices, input;
  SharedKVMap shared;
  {
    at::NoGradGuard noGrad;
    TextForwardInputs in;
    in.inputs = ids;
    const TextForwardOutput out = target.model().forwardCollectingIntermediates(in);
    at::Tensor logits = target.model().embedTokens().asLinear(out.hidden);
    if (const auto cap = target.finalLogitSoftcapping()) logits = at::tanh(logits.div(*cap)).mul(*cap);
    choices = at::argmax(logits, -1);
    shared.emplace(kFullAttention, sharedPair(out, lastFullCacheIdx));
    shared.emplace(kSlidingAttention, sharedPair(out, lastSlidingCacheIdx));
    const at::Tensor embedded = target.model().embedTokens()(ids.slice(1, 1));
    const at::Tensor scale =
        at::scalar_tensor(std::sqrt(static_cast<float>(target.config().hiddenSize)), embedded.options());
    const at::Tensor nextEmbeddings = embedded.mul(scale);
    const at::Tensor context = out.preNormHidden.slice(1, 0, length - 1).to(nextEmbeddings.scalar_type());
    input = at::cat({nextEmbeddings, context}, -1).detach();
  }

  const at::Tensor logits = drafterLogits(drafter, input, shared, target.config().slidingWindow);
  // Position p learns the target's choice at p + 1; the last position's label lies beyond the chunk.
  const at::Tensor prediction = logits.slice(1, 0, length - 2).to(at::kFloat);
  const at::Tensor labels = choices.slice(1, 1, length - 1).to(at::kLong);
  const at::Tensor logProbabilities = prediction.sub(at::logsumexp(prediction, -1, true));
  const at::Tensor picked = logProbabilities.gather(-1, labels.unsqueeze(-1)).squeeze(-1);
  return {picked.mean().neg(), at::scalar_tensor(static_cast<std::int32_t>(batch * (length - 2)), at::kInt)};
}

void Gemma4DrafterTraining::train(TrainableAssistantDraftModel& drafter, const Gemma4LanguageModel& target,
                                  const std::vector<std::vector<std::int32_t>>& tokenizedSamples,
                                  const std::vector<std::vector<std::int32_t>>& validSamples,
                                  std::int64_t lastFullCacheIdx, std::int64_t lastSlidingCacheIdx,
                                  AdamOptimizer& optimizer, const TrainConfig& config, const Progress& progress) {
  if (config.seqLen < 3) throw TessaryError::invalidInput("drafter chunks need at least three tokens");
  if (config.iterations > 0 && config.stepsPerReport < 1) {
    throw TessaryError::invalidInput("the report cadence must be at least 1");
  }
  if (config.weightsURL && config.saveEvery < 1) throw TessaryError::invalidInput("the save cadence must be at least 1");

  // The runtime's target holds no trainable parameters: it stays frozen.
  drafter.train();
  const auto trainChunks = chunks(tokenizedSamples, config.seqLen);
  const auto validChunks = chunks(validSamples, config.seqLen);
  if (trainChunks.empty()) throw Gemma4DrafterTrainingError::noChunks(config.seqLen);
  printLine(std::to_string(trainChunks.size()) + " train chunks, " + std::to_string(validChunks.size()) +
            " valid chunks (longueur " + std::to_string(config.seqLen) + ")");

  const std::int64_t batchSize = std::max<std::int64_t>(config.batchSize, 1);
  const auto lossOf = [&](const at::Tensor& tokens) {
    return drafterLoss(drafter, target, tokens, lastFullCacheIdx, lastSlidingCacheIdx).loss;
  };
  const auto write = [&](const std::filesystem::path& file) { writeDrafterWeights(drafter, file); };
  std::mt19937_64 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, trainChunks.size() - 1);
  auto clock = Clock::now();
  const auto secondsSinceClock = [&] { return std::chrono::duration<double>(Clock::now() - clock).count(); };
  float best = std::numeric_limits<float>::infinity();
  std::vector<float> losses;
  const auto steps = static_cast<int>(config.iterations);

  for (int step = 1; step <= steps; ++step) {
    std::vector<std::size_t> picks;
    for (std::int64_t i = 0; i < batchSize; ++i) picks.push_back(pick(random));
    const at::Tensor loss = lossOf(stackChunks(trainChunks, picks));
    loss.backward();
    optimizer.step(drafter.trainableParameters());
    losses.push_back(loss.item<float>());

    if (step % config.stepsPerReport == 0) {
      // A multiple of the cadence: the list holds at least that many losses.
      float sum = 0;
      for (auto i = losses.size() - static_cast<std::size_t>(config.stepsPerReport); i < losses.size(); ++i) {
        sum += losses[i];
      }
      const float mean = sum / static_cast<float>(config.stepsPerReport);
      const double rate = static_cast<double>(config.stepsPerReport) / secondsSinceClock();
      printLine(formatted("iter %d/%d  train_loss=%.4f  %.1f it/s", step, steps, static_cast<double>(mean), rate));
      if (progress) progress(step, mean);
      clock = Clock::now();
    }

    if (config.stepsPerValid > 0 && !validChunks.empty() && step % config.stepsPerValid == 0) {
      drafter.eval();
      const auto batches = validationBatches(validChunks.size(), batchSize, config.validBatches);
      float sum = 0;
      {
        at::NoGradGuard noGrad;
        for (const auto& indices : batches) sum += lossOf(stackChunks(validChunks, indices)).item<float>();
      }
      const float valid = sum / static_cast<float>(batches.size());
      drafter.train();
      const bool improved = valid < best;
      printLine(formatted("iter %d/%d  valid_loss=%.4f  (n=%d batches)%s", step, steps, static_cast<double>(valid),
                          static_cast<int>(batches.size()), improved ? "  [BEST]" : ""));
      if (improved) {
        if (config.weightsURL) write(bestFile(*config.weightsURL));
        best = valid;
      }
      clock = Clock::now();
    }

    if (config.weightsURL && step % config.saveEvery == 0) {
      write(*config.weightsURL);
      printLine("checkpoint saved to " + config.weightsURL->string());
    }
  }

  if (config.weightsURL) {
    write(*config.weightsURL);
    printLine("final weights saved to " + config.weightsURL->string());
    if (std::isfinite(best)) {
      printLine(formatted("best valid_loss=%.4f saved to %s", static_cast<double>(best),
                          bestFile(*config.weightsURL).c_str()));
    }
  }
}

}  // namespace tessary::gemma4
