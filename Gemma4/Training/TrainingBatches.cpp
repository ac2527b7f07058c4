#include "Gemma4/Training/TrainingBatches.h"

#include <ATen/ops/arange.h>
#include <ATen/ops/cross_entropy_loss.h>
#include <ATen/ops/zeros.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

PassOrder::PassOrder(std::size_t count, bool train) : train_(train), permutation_(count) {
  std::iota(permutation_.begin(), permutation_.end(), 0);
  if (train_) shuffle();
}

void PassOrder::shuffle() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::shuffle(permutation_.begin(), permutation_.end(), generator);
}

std::optional<std::size_t> PassOrder::next() {
  if (permutation_.empty()) {
    if (train_) throw TessaryError::invalidInput("training needs at least one sample");
    return std::nullopt;
  }
  if (index_ >= permutation_.size()) {
    if (!train_) return std::nullopt;
    shuffle();
    index_ = 0;
  }
  return permutation_[index_++];
}

namespace {

std::vector<std::vector<std::int64_t>> lengthSortedBatches(const std::vector<TokenizedSample>& samples,
                                                           std::int64_t batchSize) {
  if (batchSize < 1) throw TessaryError::invalidInput("the batch size must be at least 1");
  std::vector<std::int64_t> order(samples.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    return samples[static_cast<std::size_t>(a)].tokens.size() < samples[static_cast<std::size_t>(b)].tokens.size();
  });
  std::vector<std::vector<std::int64_t>> batches;
  for (std::size_t first = 0; first < order.size(); first += static_cast<std::size_t>(batchSize)) {
    const std::size_t last = std::min(order.size(), first + static_cast<std::size_t>(batchSize));
    batches.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(first),
                         order.begin() + static_cast<std::ptrdiff_t>(last));
  }
  return batches;
}

}  // namespace

TrainingBatchIterator::TrainingBatchIterator(std::vector<TokenizedSample> samples, std::int64_t batchSize, bool train)
    : samples_(std::move(samples)),
      batchIndices_(lengthSortedBatches(samples_, batchSize)),
      order_(batchIndices_.size(), train) {}

std::optional<TrainingBatchIterator::Batch> TrainingBatchIterator::next() {
  const std::optional<std::size_t> position = order_.next();
  if (!position) return std::nullopt;
  const auto& members = batchIndices_[*position];
  std::int64_t longest = 0;
  for (std::int64_t index : members) {
    longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(samples_[static_cast<std::size_t>(index)].tokens.size()));
  }
  const auto k = static_cast<std::int64_t>(members.size());
  Batch batch{at::zeros({k, longest}, at::kInt), at::zeros({k, 2}, at::kInt)};
  auto tokens = batch.tokens.accessor<std::int32_t, 2>();
  auto spans = batch.spans.accessor<std::int32_t, 2>();
  for (std::int64_t row = 0; row < k; ++row) {
    const TokenizedSample& sample = samples_[static_cast<std::size_t>(members[static_cast<std::size_t>(row)])];
    for (std::size_t t = 0; t < sample.tokens.size(); ++t) tokens[row][static_cast<std::int64_t>(t)] = sample.tokens[t];
    spans[row][0] = sample.promptOffset;
    spans[row][1] = static_cast<std::int32_t>(sample.tokens.size());
  }
  return batch;
}

MaskedLoss maskedLoss(const TrainableGemma4Model& model, const at::Tensor& tokens, const at::Tensor& spans) {
  return maskedLoss([&](const at::Tensor& inputs) { return model.forward(inputs); }, tokens, spans);
}

MaskedLoss maskedLoss(const std::function<at::Tensor(const at::Tensor&)>& logitsOf, const at::Tensor& tokens,
                      const at::Tensor& spans) {
  const std::int64_t length = tokens.size(1);
  const at::Tensor inputs = tokens.slice(1, 0, length - 1).to(at::kLong);
  const at::Tensor targets = tokens.slice(1, 1, length).to(at::kLong);
  const at::Tensor logits = logitsOf(inputs).to(at::kFloat);
  const at::Tensor indices = at::arange(1, length, at::kLong).unsqueeze(0);
  const at::Tensor offsets = spans.select(1, 0).to(at::kLong).unsqueeze(1);
  const at::Tensor counts = spans.select(1, 1).to(at::kLong).unsqueeze(1);
  const at::Tensor mask = indices.ge(offsets).logical_and(indices.lt(counts)).to(at::kFloat);
  const at::Tensor perPosition =
      at::cross_entropy_loss(logits.reshape({-1, logits.size(-1)}), targets.reshape({-1}), {}, at::Reduction::None)
          .reshape(targets.sizes());
  MaskedLoss out;
  out.counted = mask.sum().item<double>() > 0 ? static_cast<std::int64_t>(mask.sum().item<double>()) : 0;
  out.loss = perPosition.mul(mask).sum().div(static_cast<double>(out.counted));
  return out;
}

float evaluateLoss(const TrainableGemma4Model& model, const std::vector<TokenizedSample>& samples,
                   std::int64_t batchSize) {
  at::NoGradGuard noGrad;
  TrainingBatchIterator batches(samples, batchSize, false);
  double weighted = 0;
  std::int64_t total = 0;
  while (auto batch = batches.next()) {
    if (batch->tokens.size(1) < 2) continue;
    const MaskedLoss loss = maskedLoss(model, batch->tokens, batch->spans);
    if (loss.counted == 0) continue;
    weighted += loss.loss.item<double>() * static_cast<double>(loss.counted);
    total += loss.counted;
  }
  return total == 0 ? 0.0f : static_cast<float>(weighted / static_cast<double>(total));
}

std::int32_t promptOffsetOf(const std::vector<std::int32_t>& tokens) {
  std::int32_t offset = 0;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == 105 && tokens[i + 1] == 4368) offset = static_cast<std::int32_t>(i) + 3;
  }
  return offset;
}

}  // namespace tessary::gemma4
