// Tokenized training samples, their length-sorted batches and the
// prompt-masked next-token loss.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Gemma4/Training/TrainableGemma4.h"

namespace tessary::gemma4 {

struct TokenizedSample {
  std::vector<std::int32_t> tokens;
  // Index of the first token the loss counts.
  std::int32_t promptOffset = 0;
};

// Positions 0..count-1 pass after pass: in training mode each pass is a
// fresh shuffle (a generator seeded from std::random_device) and passes
// never end; otherwise one pass in order.
class PassOrder {
 public:
  PassOrder(std::size_t count, bool train);
  // Throws TessaryError::invalidInput in training mode with nothing to visit.
  std::optional<std::size_t> next();

 private:
  void shuffle();
  bool train_;
  std::vector<std::size_t> permutation_;
  std::size_t index_ = 0;
};

class TrainingBatchIterator {
 public:
  struct Batch {
    at::Tensor tokens;  // int32 [k, T], zero-padded on the right
    at::Tensor spans;   // int32 [k, 2]: (promptOffset, token count)
  };

  // Sorts the samples by length (stably) and cuts them into batches of
  // `batchSize`; only the order of the batches is shuffled, in training mode,
  // from a generator seeded by std::random_device.
  TrainingBatchIterator(std::vector<TokenizedSample> samples, std::int64_t batchSize, bool train);

  // Training mode never ends (a new shuffled pass starts after the last
  // batch); an evaluation pass ends with none.
  std::optional<Batch> next();

  const std::vector<std::vector<std::int64_t>>& batchIndices() const { return batchIndices_; }

 private:
  std::vector<TokenizedSample> samples_;
  std::vector<std::vector<std::int64_t>> batchIndices_;
  PassOrder order_;
};

struct MaskedLoss {
  at::Tensor loss;           // scalar float32, mean cross-entropy over the counted targets
  std::int64_t counted = 0;  // targets that entered it
};

// Next-token cross-entropy of a batch, counting target index t (t ≥ 1) of a
// row when promptOffset ≤ t < token count. With nothing counted the loss is
// 0 / 0 (NaN), which callers leave out.
MaskedLoss maskedLoss(const TrainableGemma4Model& model, const at::Tensor& tokens, const at::Tensor& spans);
// The same over any forward pass from input ids [k, T-1] to logits.
MaskedLoss maskedLoss(const std::function<at::Tensor(const at::Tensor&)>& logitsOf, const at::Tensor& tokens,
                      const at::Tensor& spans);

// The token-weighted mean loss over one ordered pass; 0 with nothing counted.
float evaluateLoss(const TrainableGemma4Model& model, const std::vector<TokenizedSample>& samples,
                   std::int64_t batchSize);

// Index of the first answer token: the last (105, 4368) pair + 3, or 0.
std::int32_t promptOffsetOf(const std::vector<std::int32_t>& tokens);

}  // namespace tessary::gemma4
