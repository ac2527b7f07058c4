#include <ATen/TensorOperators.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/MaskedScatter.h"

namespace tessary::gemma4 {
namespace {

TEST(MaskedScatter, MarkedRowsTakeTheSourceInOrderAndCountsMustMatch) {
  // Four tokens of width 2; tokens 1 and 3 are marked.
  const at::Tensor input = at::zeros({1, 4, 2});
  const at::Tensor tokenMask =
      at::tensor(std::vector<std::int32_t>{0, 1, 0, 1}).to(at::kBool).reshape({1, 4, 1});
  const at::Tensor mask = tokenMask.expand({1, 4, 2}).contiguous();
  const at::Tensor source = at::arange(1, 5, at::kFloat).reshape({1, 2, 2});
  const at::Tensor out = maskedScatter(input, mask, source);
  EXPECT_TRUE(at::equal(out, at::tensor(std::vector<float>{0, 0, 1, 2, 0, 0, 3, 4}).reshape({1, 4, 2})));

  // An all-false mask with nothing to place returns the input.
  EXPECT_TRUE(at::equal(maskedScatter(input, at::zeros({1, 4, 2}, at::kBool), at::zeros({0})), input));

  struct Refused {
    const char* name;
    at::Tensor mask;
    at::Tensor source;
  };
  const std::vector<Refused> refused = {
      {"empty source for marked rows", mask, at::zeros({1, 0, 2})},
      {"fewer values than marked rows", mask, at::arange(2, at::kFloat).reshape({1, 1, 2})},
      {"more values than marked rows", mask, at::arange(6, at::kFloat).reshape({1, 3, 2})},
      {"values for an all-false mask", at::zeros({1, 4, 2}, at::kBool), source},
      {"a mask of another shape", tokenMask, source},
  };
  for (const Refused& r : refused)
    EXPECT_THROW(maskedScatter(input, r.mask, r.source), TessaryError) << r.name;
}

}  // namespace
}  // namespace tessary::gemma4
