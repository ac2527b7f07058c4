// Training the assistant drafter of speculative decoding to imitate a
// frozen Gemma 4 target: from each position of fixed-length chunks the
// drafter sees the target's last hidden state and the next token, reuses
// two of the target's layers' keys and values, and learns the target's own
// greedy choice (a distillation with hard labels). Progress lines go to
// standard output with the prefix "[drafter-train] ".
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Training/AdamOptimizer.h"
#include "Gemma4/Training/TrainableDraftModel.h"

namespace tessary::gemma4 {

// A failure of the drafter trainer, with its domain and code.
class Gemma4DrafterTrainingError : public std::exception {
 public:
  static constexpr const char* kDomain = "DrafterTraining";
  // Code 1: every training sample is shorter than the chunk length.
  static Gemma4DrafterTrainingError noChunks(std::int64_t seqLen) {
    return {1, "No chunks of length " + std::to_string(seqLen) + " found in samples"};
  }

  std::string domain() const { return kDomain; }
  int code() const { return code_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Gemma4DrafterTrainingError(int code, std::string description) : code_(code), description_(std::move(description)) {}
  int code_;
  std::string description_;
};

struct Gemma4DrafterTraining {
  Gemma4DrafterTraining() = delete;

  struct TrainConfig {
    std::int64_t iterations = 100;    // optimiser steps
    std::int64_t batchSize = 1;       // chunks per batch; below 1 counts as 1
    std::int64_t seqLen = 256;        // chunk length in tokens, at least 3
    std::int64_t stepsPerReport = 10;
    std::int64_t stepsPerValid = 0;   // 0 or less: no validation
    std::int64_t validBatches = 8;    // most validation batches per validation
    std::int64_t saveEvery = 100;
    std::optional<std::filesystem::path> weightsURL{};  // none: nothing is written
  };

  // Called after each report with (step, mean training loss).
  using Progress = std::function<void(std::int64_t step, float meanLoss)>;

  struct Loss {
    at::Tensor loss;   // scalar float32
    at::Tensor ntoks;  // int32 scalar: the predicted positions, B × (S − 2)
  };

  // batchTokens [B, S] with S ≥ 3. Only the drafter's parameters receive a
  // gradient. Throws TessaryError::invalidInput for S < 3 and, with the text
  // "Cannot extract shared K/V from target intermediates", when either index
  // names no layer of the target holding keys and values.
  static Loss drafterLoss(const TrainableAssistantDraftModel& drafter, const Gemma4LanguageModel& target,
                          const at::Tensor& batchTokens, std::int64_t lastFullCacheIdx,
                          std::int64_t lastSlidingCacheIdx);

  // The whole loop. Throws Gemma4DrafterTrainingError when no training chunk
  // can be formed (before printing or writing anything), TessaryError::
  // invalidInput for a seqLen below 3, a stepsPerReport below 1 with steps
  // to run or a saveEvery below 1 with a weights file, and the writer's
  // error when a weights file cannot be written.
  static void train(TrainableAssistantDraftModel& drafter, const Gemma4LanguageModel& target,
                    const std::vector<std::vector<std::int32_t>>& tokenizedSamples,
                    const std::vector<std::vector<std::int32_t>>& validSamples, std::int64_t lastFullCacheIdx,
                    std::int64_t lastSlidingCacheIdx, AdamOptimizer& optimizer, const TrainConfig& config,
                    const Progress& progress);

  // Non-overlapping chunks of `length` tokens from each sample in order; a
  // shorter remainder is dropped.
  static std::vector<std::vector<std::int32_t>> chunks(const std::vector<std::vector<std::int32_t>>& samples,
                                                       std::int64_t length);

  // The chunk indices of each validation batch: n = chunkCount / batchSize
  // batches, at most validBatches and at least 1; batch b holds
  // (b × batchSize + i) mod chunkCount, so a short list wraps around.
  static std::vector<std::vector<std::size_t>> validationBatches(std::size_t chunkCount, std::int64_t batchSize,
                                                                 std::int64_t validBatches);

  // drafter.safetensors -> drafter.best.safetensors in the same folder.
  static std::filesystem::path bestFile(const std::filesystem::path& weightsFile);

  // The drafter's logits [B, L, V] for inputs [B, L, 2·backbone] over the
  // target's keys and values of L + 1 positions, queries from position 1.
  // Drafter position p sees the target's keys up to p only (and, on sliding
  // layers, the last `slidingWindow` of them): drafting never has key p + 1.
  static at::Tensor drafterLogits(const TrainableAssistantDraftModel& drafter, const at::Tensor& inputs,
                                  const SharedKVMap& sharedKV, std::int64_t slidingWindow);
};

}  // namespace tessary::gemma4
