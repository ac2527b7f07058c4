// Every instruction set this processor offers against the portable kernels
// on the same inputs: every width and group size, one to thirteen input rows
// (the GEMV hands over to the blocked product past eight), row counts off
// every panel and tile, and rows whose words do not fill a vector.
#include <ATen/ops/abs.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randint.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/KernelIsa.h"
#include "Gemma4/Ops/LowBitPacking.h"
#include "Gemma4/Ops/Quantized.h"

namespace tessary::gemma4 {
namespace {

std::vector<KernelIsa> offeredSets() {
  std::vector<KernelIsa> sets;
  for (KernelIsa isa : {KernelIsa::portable, KernelIsa::avx2, KernelIsa::avx512}) {
    if (isa <= detectedKernelIsa()) sets.push_back(isa);
  }
  return sets;
}

// Runs `body` with the kernels capped at `isa`, lifting the cap afterwards.
template <class Body>
auto onSet(KernelIsa isa, Body body) {
  struct Lift {
    ~Lift() { limitKernelIsa(std::nullopt); }
  } lift;
  limitKernelIsa(isa);
  return body();
}

struct Shape {
  int bits;
  int groupSize;
  std::int64_t groups;  // per row
  std::int64_t rows;
  std::int64_t inputRows;
};

std::string nameOf(const testing::TestParamInfo<Shape>& info) {
  const Shape& s = info.param;
  return std::to_string(s.bits) + "bit_g" + std::to_string(s.groupSize) + "_" + std::to_string(s.groups) + "x" +
         std::to_string(s.rows) + "_in" + std::to_string(s.inputRows);
}

std::vector<Shape> allShapes() {
  std::vector<Shape> shapes;
  for (int bits : {2, 3, 4, 5, 6, 8}) {
    for (int groupSize : {32, 64, 128}) {
      // Odd group counts leave part of a vector of words at a row's end;
      // 50 and 97 rows leave partial panels and tiles.
      shapes.push_back({bits, groupSize, 3, 50, 1});
      shapes.push_back({bits, groupSize, 5, 7, 3});
      shapes.push_back({bits, groupSize, 1, 97, 8});
      shapes.push_back({bits, groupSize, 5, 50, 13});
    }
  }
  // A row longer than one decoded slice of the blocked product.
  shapes.push_back({4, 64, 9, 20, 9});
  shapes.push_back({8, 128, 5, 49, 2});
  return shapes;
}

class QuantizedKernelSets : public testing::TestWithParam<Shape> {
 protected:
  std::int64_t cols() const { return GetParam().groups * GetParam().groupSize; }
};

// Small integer inputs, power-of-two scales and quarter-step biases keep
// every partial sum an exact float (multiples of 1/4 below 2^22), so any
// order of summation gives the exact product: each set must match it bit
// for bit, whatever its lanes and fused multiply-adds.
TEST_P(QuantizedKernelSets, ExactArithmeticMatchesBitForBit) {
  const Shape s = GetParam();
  at::manual_seed(s.bits * 7919 + s.groupSize * 31 + s.groups * 7 + s.rows + s.inputRows);
  const std::int64_t levels = std::int64_t{1} << s.bits;
  const at::Tensor codes = at::randint(0, levels, {s.rows, cols()}, at::kLong);
  const at::Tensor scales = at::randint(-2, 2, {s.rows, s.groups}, at::kLong).to(at::kFloat).exp2();
  const at::Tensor biases = at::randint(-16, 17, {s.rows, s.groups}, at::kLong).to(at::kFloat).div(4);
  const QuantizedTensor q =
      QuantizedTensor::fromParts(packLowBits(codes, s.bits), scales, biases, s.groupSize, s.bits);
  const at::Tensor x = at::randint(-8, 9, {s.inputRows, cols()}, at::kLong).to(at::kFloat);
  const at::Tensor exact =
      at::matmul(x.to(at::kDouble), dequantize(q).to(at::kDouble).t()).to(at::kFloat);
  for (KernelIsa isa : offeredSets()) {
    const at::Tensor got = onSet(isa, [&] { return quantizedMatmul(x, q); });
    EXPECT_TRUE(at::equal(got, exact)) << kernelIsaName(isa) << ": max difference "
                                       << got.sub(exact).abs().max().item<float>();
  }
}

// Random floats: each set stays within (cols + 8) * 2^-24 of the sum of the
// magnitudes it adds up, sum over i of (|scale * code_i| + |bias|) * |x_i|,
// from the product computed in double; two sets so differ by at most twice that.
TEST_P(QuantizedKernelSets, RandomInputsStayWithinTheRoundingBound) {
  const Shape s = GetParam();
  at::manual_seed(s.bits * 104729 + s.groupSize + s.groups * 13 + s.rows * 3 + s.inputRows);
  const at::Tensor w = at::randn({s.rows, cols()}).mul(at::randn({s.rows, 1}).abs().add(0.1)).add(at::randn({s.rows, 1}));
  const QuantizedTensor q = quantize(w, s.bits, s.groupSize);
  const at::Tensor x = at::randn({s.inputRows, cols()});
  const at::Tensor reference = at::matmul(x.to(at::kDouble), dequantize(q).to(at::kDouble).t());
  const at::Tensor codes = unpackLowBits(q.packed, s.bits, cols()).to(at::kDouble);
  const at::Tensor magnitudes = codes.mul(q.scales.to(at::kDouble).repeat_interleave(s.groupSize, 1))
                                    .abs()
                                    .add(q.biases.to(at::kDouble).abs().repeat_interleave(s.groupSize, 1));
  const at::Tensor bound =
      at::matmul(x.to(at::kDouble).abs(), magnitudes.t()).mul(static_cast<double>(cols() + 8) / (1 << 24));
  for (KernelIsa isa : offeredSets()) {
    const at::Tensor got = onSet(isa, [&] { return quantizedMatmul(x, q); }).to(at::kDouble);
    ASSERT_EQ(got.sizes(), reference.sizes());
    const at::Tensor excess = got.sub(reference).abs().sub(bound);
    EXPECT_TRUE(excess.le(0).all().item<bool>())
        << kernelIsaName(isa) << ": exceeds the bound by " << excess.max().item<double>();
  }
}

// Decoding (the embedding lookup and the float twin) is scale * code + bias
// in two roundings on every set: bit for bit the same floats.
TEST_P(QuantizedKernelSets, DecodedRowsAreTheSameFloatsOnEverySet) {
  const Shape s = GetParam();
  at::manual_seed(s.bits + s.groupSize + s.groups + s.rows);
  const QuantizedTensor q = quantize(at::randn({s.rows, cols()}).mul(3), s.bits, s.groupSize);
  const at::Tensor ids = at::tensor(std::vector<std::int64_t>{s.rows - 1, 0, s.rows / 2, s.rows - 1});
  const at::Tensor portableTwin = onSet(KernelIsa::portable, [&] { return dequantize(q); });
  // The portable decoder against the definition, value by value.
  const at::Tensor codes = unpackLowBits(q.packed, s.bits, cols()).to(at::kFloat);
  const at::Tensor defined = q.scales.repeat_interleave(s.groupSize, 1).mul(codes).add(
      q.biases.repeat_interleave(s.groupSize, 1));
  EXPECT_TRUE(at::equal(portableTwin, defined));
  for (KernelIsa isa : offeredSets()) {
    EXPECT_TRUE(at::equal(onSet(isa, [&] { return dequantize(q); }), portableTwin)) << kernelIsaName(isa);
    EXPECT_TRUE(at::equal(onSet(isa, [&] { return dequantizeRows(q, ids); }), portableTwin.index_select(0, ids)))
        << kernelIsaName(isa);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, QuantizedKernelSets, testing::ValuesIn(allShapes()), nameOf);

// Weights sharing one input in one pass give what each gives alone: one
// token (the shared GEMV, a weight of another width running apart), and a
// prompt slice (the blocked product, weight by weight).
TEST(QuantizedMatmuls, SharedPassesMatchSeparateProducts) {
  at::manual_seed(17);
  const QuantizedTensor a = quantize(at::randn({70, 256}), 4, 64);
  const QuantizedTensor b = quantize(at::randn({33, 256}), 4, 64);
  const QuantizedTensor c = quantize(at::randn({9, 256}), 8, 32);
  const QuantizedTensor d = quantize(at::randn({20, 256}), 3, 128);
  for (std::int64_t inputs : {1, 3, 12}) {
    const at::Tensor x = at::randn({2, inputs, 256});
    const std::vector<at::Tensor> together = quantizedMatmuls(x, {&a, &b, &c, &d, &a});
    ASSERT_EQ(together.size(), 5u);
    const QuantizedTensor* alone[] = {&a, &b, &c, &d, &a};
    for (std::size_t i = 0; i < together.size(); ++i) {
      EXPECT_TRUE(at::equal(together[i], quantizedMatmul(x, *alone[i]))) << "weight " << i << ", " << inputs;
    }
  }
  EXPECT_THROW(quantizedMatmuls(at::randn({1, 128}), {&a}), TessaryError);
}

TEST(KernelIsa, CapsNeverRaiseTheLevelAboveWhatTheProcessorOffers) {
  EXPECT_EQ(activeKernelIsa(), detectedKernelIsa());
  onSet(KernelIsa::portable, [] { EXPECT_EQ(activeKernelIsa(), KernelIsa::portable); });
  onSet(KernelIsa::avx512, [] { EXPECT_EQ(activeKernelIsa(), detectedKernelIsa()); });
  EXPECT_EQ(activeKernelIsa(), detectedKernelIsa());
  std::cout << "kernels on this processor: " << kernelIsaName(detectedKernelIsa())
            << (hasAvx512Vnni() ? " with VNNI" : "") << "\n";
}

}  // namespace
}  // namespace tessary::gemma4
