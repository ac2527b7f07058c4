// Group-wise affine quantised weights in the layout of MLX checkpoints: each
// row of `cols` values is cut into groups of `groupSize`; value i of group g
// is scale[g] * code_i + bias[g], the codes packed `bits` wide in 32-bit
// words (see LowBitPacking.h). Weights stay packed in memory; the kernels
// (QuantizedKernels.h, one set per instruction set) compute in float32.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessary::gemma4 {

struct QuantizedTensor {
  at::Tensor packed;  // int32 [..., cols * bits / 32]
  at::Tensor scales;  // float32 [..., cols / groupSize]
  at::Tensor biases;  // float32 [..., cols / groupSize]
  int bits = 4;
  int groupSize = 64;

  // Checks that the three arrays agree and infers `bits` from their widths
  // when it is not given. Bits 2, 3, 4, 5, 6 and 8 and group sizes 32, 64
  // and 128 are accepted. Throws TessaryError::invalidInput otherwise.
  static QuantizedTensor fromParts(const at::Tensor& packed, const at::Tensor& scales,
                                   const at::Tensor& biases, int groupSize,
                                   std::optional<int> bits = std::nullopt);

  std::int64_t cols() const { return scales.size(-1) * groupSize; }
  std::int64_t rows() const { return cols() == 0 ? 0 : packed.numel() / packed.size(-1); }
  // The logical shape of the float tensor it stands for.
  std::vector<std::int64_t> shape() const;
  // Entry `index` along the first axis (an expert of a stacked weight).
  QuantizedTensor select(std::int64_t index) const;
};

// Quantises a float tensor [..., cols] group by group: the group's minimum
// is its bias and its range spread over 2^bits - 1 steps its scale.
QuantizedTensor quantize(const at::Tensor& weight, int bits, int groupSize);

// The float32 tensor the weights stand for.
at::Tensor dequantize(const QuantizedTensor& weight);

// x [..., cols] times the transpose of a 2-D weight [rows, cols]: [..., rows]
// in float32. A few rows of x (one decoded token) meet the packed codes
// directly; more rows (a prompt) share each decoded panel of weight rows.
at::Tensor quantizedMatmul(const at::Tensor& x, const QuantizedTensor& weight);

// The same x through several 2-D weights of its width, with the results of
// quantizedMatmul on each. For one decoded token the input is prepared once
// and the threads pass over all the weights together.
std::vector<at::Tensor> quantizedMatmuls(const at::Tensor& x, const std::vector<const QuantizedTensor*>& weights);

// An approximate GEMV for decoding, off unless enabled (process-wide). On
// AVX2 and above, one to eight input rows against 4-bit weights are rounded
// to 8-bit integers in blocks of 64 values sharing one scale d = max |x| / 127,
// and meet the codes, centred on 8, in integer dot products (the group sums
// of the bias term stay exact). Each input moves by at most d / 2, so an
// output differs from the float path's by at most the sum over i of
// |scale_i| * |code_i - 8| * d_i / 2, plus both paths' float rounding. Where it does not apply (other widths,
// the portable set, prompts) the float path runs.
void setQuantisedInputGemv(bool enabled);
bool quantisedInputGemv();
// Whether 4-bit weights of this width would take it now.
bool quantisedInputGemvApplies(int bits);

// The rows of a 2-D weight picked by integer `ids` [...]: [..., cols] in
// float32, decoding only those rows (an embedding lookup).
at::Tensor dequantizeRows(const QuantizedTensor& weight, const at::Tensor& ids);

}  // namespace tessary::gemma4
