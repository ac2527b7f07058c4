// MX floating-point weights: each block of 32 values along a row shares a
// power-of-two scale (an 8-bit exponent, bias 127), and each value is a
// small float: E2M1 for mxfp4 (±0, 0.5, 1, 1.5, 2, 3, 4, 6), E4M3 for
// mxfp8 (up to ±448). Codes are packed as the affine weights' are.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>

namespace tessary::gemma4 {

enum class MXMode { mxfp4, mxfp8 };

inline constexpr std::int64_t kMXBlockSize = 32;

struct MXQuantizedTensor {
  at::Tensor packed;  // int32 words [rows, cols * bits / 32]
  at::Tensor scales;  // uint8 exponents [rows, cols / 32]
  MXMode mode = MXMode::mxfp4;

  int bits() const { return mode == MXMode::mxfp4 ? 4 : 8; }
  std::int64_t rows() const { return scales.size(0); }
  std::int64_t cols() const { return scales.size(1) * kMXBlockSize; }
};

// A 2-D float weight whose rows split into blocks of 32. Each block's scale
// is 2^(floor(log2(max |x|)) - emax) with emax the element's largest
// exponent (2 for E2M1, 8 for E4M3); values round to the nearest element
// and clamp to its largest magnitude. Throws TessaryError::invalidInput for
// other shapes.
MXQuantizedTensor mxQuantize(const at::Tensor& weight, MXMode mode);

// float32 [rows, cols].
at::Tensor mxDequantize(const MXQuantizedTensor& weight);

// The rows picked by integer ids [...]: [..., cols] float32.
at::Tensor mxDequantizeRows(const MXQuantizedTensor& weight, const at::Tensor& ids);

}  // namespace tessary::gemma4
