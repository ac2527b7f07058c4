#include <ATen/ops/allclose.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Gemma4/Ops/LowBitPacking.h"
#include "Gemma4/Ops/Quantized.h"

namespace tessary::gemma4 {
namespace {

// Shapes around the boundaries of the word-aligned (4- and 8-bit) kernel:
// one to nine input rows (it hands over to the tiled kernel past eight),
// row counts off the parallel grain, every group size.
struct Case {
  int bits;
  int groupSize;
  std::int64_t groups;
  std::int64_t rows;
  std::int64_t inputRows;
};

class WordAlignedMatmul : public testing::TestWithParam<Case> {};

TEST_P(WordAlignedMatmul, MatchesTheDequantisedTwin) {
  const Case c = GetParam();
  at::manual_seed(c.bits * 1000 + c.groupSize + c.rows + c.inputRows);
  const std::int64_t cols = c.groups * c.groupSize;
  // A spread of scales and offsets so bias * sum(x) matters as much as the codes.
  const at::Tensor w = at::randn({c.rows, cols}).mul(at::randn({c.rows, 1}).abs().add(0.1)).add(
      at::randn({c.rows, 1}));
  const QuantizedTensor q = quantize(w, c.bits, c.groupSize);
  const at::Tensor x = at::randn({c.inputRows, cols});
  const at::Tensor expected = at::matmul(x, dequantize(q).t());
  const at::Tensor got = quantizedMatmul(x, q);
  ASSERT_EQ(got.sizes(), expected.sizes());
  EXPECT_TRUE(at::allclose(got, expected, 1e-4, 1e-4))
      << "max error " << got.sub(expected).abs().max().item<float>();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WordAlignedMatmul,
    testing::Values(Case{4, 32, 1, 1, 1}, Case{4, 32, 5, 37, 1}, Case{4, 64, 3, 17, 2}, Case{4, 128, 2, 33, 8},
                    Case{4, 64, 4, 16, 9}, Case{4, 128, 16, 64, 1}, Case{8, 32, 1, 1, 1}, Case{8, 32, 7, 21, 3},
                    Case{8, 64, 2, 40, 8}, Case{8, 128, 3, 5, 9}, Case{6, 64, 2, 9, 1}, Case{3, 128, 1, 7, 2}));

// Hand-packed codes put every code value at every position of a word, so a
// wrong shift, mask or input order shows up as an exact mismatch.
struct Codes {
  int bits;
  int groupSize;
};

class WordAlignedCodes : public testing::TestWithParam<Codes> {};

TEST_P(WordAlignedCodes, EachCodeMeetsItsOwnInput) {
  const auto [bits, groupSize] = GetParam();
  const int levels = 1 << bits;
  const std::int64_t cols = 2 * groupSize;
  const std::int64_t rows = cols;  // output row j sees x only at column j
  std::vector<std::uint32_t> codes(static_cast<std::size_t>(rows * cols));
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t i = 0; i < cols; ++i) codes[r * cols + i] = static_cast<std::uint32_t>((r * 7 + i * 3) % levels);
  }
  const std::int64_t width = packedWidth(cols, bits);
  at::Tensor packed = at::zeros({rows, width}, at::kInt);
  auto* words = reinterpret_cast<std::uint32_t*>(packed.data_ptr<std::int32_t>());
  for (std::int64_t r = 0; r < rows; ++r) packCodes(codes.data() + r * cols, cols, bits, words + r * width);
  const at::Tensor scales = at::full({rows, 2}, 1.0f);
  const at::Tensor biases = at::full({rows, 2}, 0.0f);
  const QuantizedTensor q = QuantizedTensor::fromParts(packed, scales, biases, groupSize, bits);
  for (std::int64_t column : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, cols / 2 + 5, cols - 1}) {
    at::Tensor x = at::zeros({1, cols});
    x[0][column] = 1.0f;
    const at::Tensor got = quantizedMatmul(x, q);
    for (std::int64_t r = 0; r < rows; ++r) {
      ASSERT_EQ(got[0][r].item<float>(), static_cast<float>(codes[r * cols + column]))
          << "bits " << bits << " row " << r << " column " << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitsAndGroups, WordAlignedCodes,
                         testing::Values(Codes{4, 32}, Codes{4, 64}, Codes{4, 128}, Codes{8, 32}, Codes{8, 128}));

}  // namespace
}  // namespace tessary::gemma4
