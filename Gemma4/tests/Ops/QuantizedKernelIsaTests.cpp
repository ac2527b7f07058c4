// Every instruction set this processor offers against the portable kernels
// on the same inputs: every width and group size, one to thirteen input rows
// (the GEMV hands over to the blocked product past eight), row counts off
// every panel and tile, and rows whose words do not fill a vector.
#include <ATen/ops/abs.h>
#include <ATen/ops/constant_pad_nd.h>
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
// token (the shared GEMV, on either input path, a weight of another width
// running apart), and a prompt slice (the blocked product, weight by weight).
TEST(QuantizedMatmuls, SharedPassesMatchSeparateProducts) {
  at::manual_seed(17);
  const QuantizedTensor a = quantize(at::randn({70, 256}), 4, 64);
  const QuantizedTensor b = quantize(at::randn({33, 256}), 4, 64);
  const QuantizedTensor c = quantize(at::randn({9, 256}), 8, 32);
  const QuantizedTensor d = quantize(at::randn({20, 256}), 3, 128);
  for (bool integerInput : {false, true}) {
    setQuantisedInputGemv(integerInput);
    for (std::int64_t inputs : {1, 3, 12}) {
      const at::Tensor x = at::randn({2, inputs, 256});
      const std::vector<at::Tensor> together = quantizedMatmuls(x, {&a, &b, &c, &d, &a});
      ASSERT_EQ(together.size(), 5u);
      const QuantizedTensor* alone[] = {&a, &b, &c, &d, &a};
      for (std::size_t i = 0; i < together.size(); ++i) {
        EXPECT_TRUE(at::equal(together[i], quantizedMatmul(x, *alone[i])))
            << "weight " << i << ", " << inputs << (integerInput ? ", 8-bit input" : "");
      }
    }
  }
  setQuantisedInputGemv(false);
  EXPECT_THROW(quantizedMatmuls(at::randn({1, 128}), {&a}), TessaryError);
}

// The 8-bit input path, switched on for one test.
class QuantisedInput : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { setQuantisedInputGemv(true); }
  void TearDown() override { setQuantisedInputGemv(false); }
};

// Integer inputs whose every block of 64 reaches 127 round to themselves
// (d = 1), so with exact weights (as in ExactArithmeticMatchesBitForBit) the
// integer path must give the exact product; a misplaced code would not.
TEST_P(QuantisedInput, ExactWhereRoundingToIntegersLosesNothing) {
  const int groupSize = GetParam();
  for (std::int64_t groups : {1, 3, 5}) {
    const std::int64_t cols = groups * groupSize;
    at::manual_seed(groupSize + groups);
    const std::int64_t rows = 37;
    const at::Tensor codes = at::randint(0, 16, {rows, cols}, at::kLong);
    const at::Tensor scales = at::randint(-2, 2, {rows, groups}, at::kLong).to(at::kFloat).exp2();
    const at::Tensor biases = at::randint(-16, 17, {rows, groups}, at::kLong).to(at::kFloat).div(4);
    const QuantizedTensor q = QuantizedTensor::fromParts(packLowBits(codes, 4), scales, biases, groupSize, 4);
    at::Tensor x = at::randint(-126, 127, {3, cols}, at::kLong).to(at::kFloat);
    for (std::int64_t b = 0; b < cols; b += 64) x.select(1, b).fill_(b % 128 == 0 ? 127.0f : -127.0f);
    const at::Tensor exact = at::matmul(x.to(at::kDouble), dequantize(q).to(at::kDouble).t()).to(at::kFloat);
    for (KernelIsa isa : offeredSets()) {
      const at::Tensor got = onSet(isa, [&] { return quantizedMatmul(x, q); });
      EXPECT_TRUE(at::equal(got, exact)) << kernelIsaName(isa) << " groups " << groups << ": max difference "
                                         << got.sub(exact).abs().max().item<float>();
    }
  }
}

// Random inputs with outliers: within the stated bound of the float path,
// sum over i of |scale_i| * |code_i - 8| * d_i / 2 plus both paths' rounding; where
// the path does not apply (8-bit weights, nine input rows) the float path runs.
TEST_P(QuantisedInput, StaysWithinItsStatedBoundOfTheFloatPath) {
  const int groupSize = GetParam();
  at::manual_seed(groupSize);
  const std::int64_t groups = 5;
  const std::int64_t cols = groups * groupSize;
  const QuantizedTensor q = quantize(at::randn({41, cols}).add(at::randn({41, 1})), 4, groupSize);
  at::Tensor x = at::randn({3, cols});
  x.select(1, 5).mul_(40);  // an outlier coarsens its block only
  const at::Tensor codes = unpackLowBits(q.packed, 4, cols).to(at::kDouble);
  const at::Tensor scales = q.scales.to(at::kDouble).abs().repeat_interleave(groupSize, 1);
  const at::Tensor scaledCodes = codes.sub(8).abs().mul(scales);
  const std::int64_t padded = (cols + 63) / 64 * 64;
  const at::Tensor blockMax = at::constant_pad_nd(x.to(at::kDouble).abs(), {0, padded - cols})
                                  .reshape({3, padded / 64, 64})
                                  .amax(-1)
                                  .div(127.0)
                                  .repeat_interleave(64, 1)
                                  .slice(1, 0, cols);
  const at::Tensor inputBound = at::matmul(blockMax.mul(0.5), scaledCodes.t());
  // The centred path adds 8 * scale to the bias.
  const at::Tensor magnitudes = codes.add(8).mul(scales).add(q.biases.to(at::kDouble).abs().repeat_interleave(groupSize, 1));
  const at::Tensor rounding = at::matmul(x.to(at::kDouble).abs(), magnitudes.t()).mul(2.0 * (cols + 8) / (1 << 24));
  for (KernelIsa isa : offeredSets()) {
    const at::Tensor approximate = onSet(isa, [&] { return quantizedMatmul(x, q); }).to(at::kDouble);
    setQuantisedInputGemv(false);
    const at::Tensor exact = onSet(isa, [&] { return quantizedMatmul(x, q); }).to(at::kDouble);
    setQuantisedInputGemv(true);
    const at::Tensor excess = approximate.sub(exact).abs().sub(inputBound.add(rounding));
    EXPECT_TRUE(excess.le(0).all().item<bool>()) << kernelIsaName(isa) << ": exceeds by " << excess.max().item<double>();
    EXPECT_EQ(onSet(isa, [] { return quantisedInputGemvApplies(4); }), isa >= KernelIsa::avx2);
    // Untouched where it does not apply.
    const at::Tensor nine = at::randn({9, cols});
    const QuantizedTensor eightBit = quantize(at::randn({12, cols}), 8, groupSize);
    const at::Tensor withPath = onSet(isa, [&] { return quantizedMatmul(nine, q); });
    const at::Tensor eightWithPath = onSet(isa, [&] { return quantizedMatmul(x, eightBit); });
    setQuantisedInputGemv(false);
    EXPECT_TRUE(at::equal(withPath, onSet(isa, [&] { return quantizedMatmul(nine, q); })));
    EXPECT_TRUE(at::equal(eightWithPath, onSet(isa, [&] { return quantizedMatmul(x, eightBit); })));
    setQuantisedInputGemv(true);
  }
}

INSTANTIATE_TEST_SUITE_P(GroupSizes, QuantisedInput, testing::Values(32, 64, 128));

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
