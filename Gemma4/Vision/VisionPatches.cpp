#include "Gemma4/Vision/VisionPatches.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/clamp.h>
#include <ATen/ops/floor.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>
#include <ATen/ops/zeros_like.h>

#include <cmath>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

PatchLayout patchPositionsAndPadding(const at::Tensor& pixelValues, std::int64_t patchSize,
                                     std::int64_t maxPatches) {
  const std::int64_t batch = pixelValues.size(0);
  const std::int64_t ph = pixelValues.size(2) / patchSize;
  const std::int64_t pw = pixelValues.size(3) / patchSize;
  const std::int64_t n = ph * pw;
  const at::Tensor ys = at::arange(ph, at::kInt).unsqueeze(1).expand({ph, pw}).reshape({n});
  const at::Tensor xs = at::arange(pw, at::kInt).unsqueeze(0).expand({ph, pw}).reshape({n});
  at::Tensor positions = at::stack({xs, ys}, 1);
  at::Tensor padding = at::zeros({maxPatches}, at::kBool);
  if (maxPatches > n) {
    positions = at::cat({positions, at::full({maxPatches - n, 2}, -1, at::kInt)}, 0);
    padding.narrow(0, n, maxPatches - n).fill_(true);
  }
  return {positions.unsqueeze(0).expand({batch, maxPatches, 2}),
          padding.unsqueeze(0).expand({batch, maxPatches})};
}

VisionPatchEmbedder::VisionPatchEmbedder(std::int64_t hiddenSize, std::int64_t patchSize,
                                         std::int64_t positionEmbeddingSize, const WeightReader& weights)
    : hiddenSize_(hiddenSize),
      patchSize_(patchSize),
      positionEmbeddingSize_(positionEmbeddingSize),
      inputProj_(weights.linear("input_proj")),
      positionEmbeddingTable_(weights.tensor("position_embedding_table").to(at::kFloat).contiguous()) {
  if (inputProj_.inputWidth() != 3 * patchSize * patchSize || inputProj_.outputWidth() != hiddenSize) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".input_proj\" must map " +
                                     std::to_string(3 * patchSize * patchSize) + " to " +
                                     std::to_string(hiddenSize) + " values");
  }
  if (positionEmbeddingTable_.sizes() != at::IntArrayRef({2, positionEmbeddingSize, hiddenSize})) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".position_embedding_table\" must be [2, " +
                                     std::to_string(positionEmbeddingSize) + ", " +
                                     std::to_string(hiddenSize) + "]");
  }
}

at::Tensor VisionPatchEmbedder::projectPatches(const at::Tensor& pixelValues) const {
  const std::int64_t b = pixelValues.size(0);
  const std::int64_t c = pixelValues.size(1);
  const std::int64_t p = patchSize_;
  const std::int64_t ph = pixelValues.size(2) / p;
  const std::int64_t pw = pixelValues.size(3) / p;
  const at::Tensor patches =
      pixelValues.reshape({b, c, ph, p, pw, p}).permute({0, 2, 4, 3, 5, 1}).reshape({b, ph * pw, c * p * p});
  return inputProj_(patches.to(at::kFloat).sub(0.5).mul(2.0));
}

at::Tensor VisionPatchEmbedder::positionEmbeddings(const at::Tensor& positions,
                                                   const at::Tensor& padding) const {
  // A row lookup per axis: the same sum as one-hot rows times the table, without the one-hot matrix.
  const at::Tensor coordinates = positions.to(at::kLong);
  const at::Tensor inside = coordinates.ge(0).logical_and(coordinates.lt(positionEmbeddingSize_));
  const at::Tensor index = at::clamp(coordinates, 0, std::max<std::int64_t>(positionEmbeddingSize_ - 1, 0));
  at::Tensor sum = at::zeros({positions.size(0), positions.size(1), hiddenSize_}, at::kFloat);
  for (std::int64_t axis = 0; axis < 2; ++axis) {
    const at::Tensor table = positionEmbeddingTable_.select(0, axis);  // [S, hidden]
    const at::Tensor column = index.select(-1, axis);
    const at::Tensor rows =
        table.index_select(0, column.reshape({-1})).reshape({column.size(0), column.size(1), hiddenSize_});
    sum = sum + at::where(inside.select(-1, axis).unsqueeze(-1), rows, at::zeros({}, at::kFloat));
  }
  return at::where(padding.unsqueeze(-1), at::zeros({}, at::kFloat), sum);
}

at::Tensor VisionPatchEmbedder::operator()(const at::Tensor& pixelValues, const at::Tensor& positions,
                                           const at::Tensor& padding) const {
  return projectPatches(pixelValues) + positionEmbeddings(positions, padding);
}

std::pair<at::Tensor, at::Tensor> averagePoolByPosition(const at::Tensor& hiddenStates,
                                                        const at::Tensor& positions,
                                                        std::int64_t outputLength) {
  const std::int64_t patches = hiddenStates.size(1);
  const auto k =
      static_cast<std::int64_t>(std::sqrt(static_cast<float>(patches) / static_cast<float>(outputLength)));
  if (k < 1) {
    throw TessaryError::invalidInput("cannot pool " + std::to_string(patches) + " patches into " +
                                     std::to_string(outputLength) + " tokens");
  }
  const at::Tensor clipped = at::clamp_min(positions.to(at::kLong), 0);
  const at::Tensor xs = clipped.select(-1, 0);
  const at::Tensor ys = clipped.select(-1, 1);
  // Not truncated: a grid whose width is no multiple of k gives fractional
  // cell indices, which match no cell.
  const at::Tensor columns = std::get<0>(xs.max(1, true)).add(1).to(at::kFloat).div(static_cast<float>(k));
  const at::Tensor cellX = at::floor(xs.to(at::kFloat).div(static_cast<float>(k)));
  const at::Tensor cellY = at::floor(ys.to(at::kFloat).div(static_cast<float>(k)));
  const at::Tensor cell = cellX + columns * cellY;  // [B, M]
  const at::Tensor cells = at::arange(outputLength, at::kFloat).reshape({1, 1, outputLength});
  const at::Tensor weights = cell.unsqueeze(-1).eq(cells).to(at::kFloat).div(static_cast<float>(k * k));
  const at::Tensor pooled = at::matmul(weights.transpose(1, 2), hiddenStates.to(at::kFloat));
  const at::Tensor mask = weights.sum(1).gt(0);
  return {pooled.to(hiddenStates.scalar_type()), mask};
}

VisionPooler::VisionPooler(std::int64_t hiddenSize, std::int64_t defaultOutputLength)
    : defaultOutputLength_(defaultOutputLength), rootHiddenSize_(std::sqrt(static_cast<float>(hiddenSize))) {}

std::pair<at::Tensor, at::Tensor> VisionPooler::operator()(const at::Tensor& hiddenStates,
                                                           const at::Tensor& positions,
                                                           const at::Tensor& padding,
                                                           std::optional<std::int64_t> outputLength) const {
  at::Tensor h = at::where(padding.unsqueeze(-1), at::zeros_like(hiddenStates), hiddenStates);
  const std::int64_t length = outputLength.value_or(defaultOutputLength_);
  at::Tensor mask = padding;
  if (h.size(1) != length) std::tie(h, mask) = averagePoolByPosition(h, positions, length);
  return {h.mul(rootHiddenSize_), mask};
}

}  // namespace tessary::gemma4
