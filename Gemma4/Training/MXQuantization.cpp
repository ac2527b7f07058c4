#include "Gemma4/Training/MXQuantization.h"

#include <ATen/ops/bucketize.h>
#include <ATen/ops/clamp.h>
#include <ATen/ops/exp2.h>
#include <ATen/ops/floor.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/log2.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/LowBitPacking.h"

namespace tessary::gemma4 {
namespace {

// Magnitudes of the non-negative codes in code order (increasing).
std::vector<float> magnitudes(MXMode mode) {
  if (mode == MXMode::mxfp4) return {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f};
  std::vector<float> values;
  for (int code = 0; code < 0x7F; ++code) {  // 0x7F is NaN
    const int exponent = (code >> 3) & 0xF;
    const int mantissa = code & 7;
    values.push_back(exponent == 0 ? std::ldexp(static_cast<float>(mantissa) / 8.0f, -6)
                                   : std::ldexp(1.0f + static_cast<float>(mantissa) / 8.0f, exponent - 7));
  }
  return values;
}

int largestExponent(MXMode mode) {
  return mode == MXMode::mxfp4 ? 2 : 8;
}

at::Tensor tableOf(const std::vector<float>& values) {
  return at::from_blob(const_cast<float*>(values.data()), {static_cast<std::int64_t>(values.size())}, at::kFloat)
      .clone();
}

// Codes [..., cols] to float32 values, without the block scales.
at::Tensor decodeElements(const at::Tensor& codes, MXMode mode) {
  const std::vector<float> positive = magnitudes(mode);
  std::vector<float> all(positive.begin(), positive.end());
  const std::int64_t signBit = mode == MXMode::mxfp4 ? 8 : 128;
  all.resize(static_cast<std::size_t>(2 * signBit), 0.0f);
  for (std::size_t i = 0; i < positive.size(); ++i) all[static_cast<std::size_t>(signBit) + i] = -positive[i];
  return tableOf(all).index_select(0, codes.reshape({-1}).to(at::kLong)).reshape(codes.sizes());
}

at::Tensor decode(const at::Tensor& packed, const at::Tensor& scales, MXMode mode, std::int64_t cols) {
  const int bits = mode == MXMode::mxfp4 ? 4 : 8;
  const at::Tensor codes = unpackLowBits(packed, bits, cols);
  const at::Tensor values = decodeElements(codes, mode);
  const at::Tensor factors = at::exp2(scales.to(at::kFloat).sub(127.0f)).repeat_interleave(kMXBlockSize, -1);
  return values.mul(factors);
}

}  // namespace

MXQuantizedTensor mxQuantize(const at::Tensor& weight, MXMode mode) {
  if (weight.dim() != 2 || weight.size(1) % kMXBlockSize != 0) {
    throw TessaryError::invalidInput("MX quantisation needs a 2-D weight whose rows split into blocks of 32");
  }
  const at::Tensor w = weight.to(at::kFloat).contiguous();
  const std::int64_t rows = w.size(0);
  const std::int64_t blocks = w.size(1) / kMXBlockSize;
  const at::Tensor grouped = w.reshape({rows, blocks, kMXBlockSize});
  const at::Tensor peak = grouped.abs().amax(-1);
  // An all-zero block keeps the smallest scale.
  const at::Tensor exponent = at::where(peak.gt(0), at::floor(at::log2(peak)).sub(largestExponent(mode)),
                                        at::zeros({}, at::kFloat).sub(127.0f));
  const at::Tensor biased = at::clamp(exponent.add(127.0f), 0.0f, 254.0f);
  const at::Tensor scaled = grouped.div(at::exp2(biased.sub(127.0f)).unsqueeze(-1));

  const std::vector<float> positive = magnitudes(mode);
  std::vector<float> midpoints;
  for (std::size_t i = 0; i + 1 < positive.size(); ++i) midpoints.push_back((positive[i] + positive[i + 1]) / 2);
  const at::Tensor magnitude = at::bucketize(scaled.abs(), tableOf(midpoints), false, false);  // clamps at the top
  const std::int64_t signBit = mode == MXMode::mxfp4 ? 8 : 128;
  const at::Tensor codes = at::where(scaled.lt(0), magnitude.add(signBit), magnitude).reshape({rows, -1});

  MXQuantizedTensor out;
  out.mode = mode;
  out.packed = packLowBits(codes, mode == MXMode::mxfp4 ? 4 : 8);
  out.scales = biased.to(at::kByte).contiguous();
  return out;
}

at::Tensor mxDequantize(const MXQuantizedTensor& weight) {
  return decode(weight.packed, weight.scales, weight.mode, weight.cols());
}

at::Tensor mxDequantizeRows(const MXQuantizedTensor& weight, const at::Tensor& ids) {
  const at::Tensor indices = ids.to(at::kLong).reshape({-1});
  if (indices.numel() > 0) {
    const auto low = indices.min().item<std::int64_t>();
    const auto high = indices.max().item<std::int64_t>();
    if (low < 0 || high >= weight.rows()) {
      throw TessaryError::invalidInput("token id " + std::to_string(low < 0 ? low : high) +
                                       " is outside the vocabulary of " + std::to_string(weight.rows()));
    }
  }
  std::vector<std::int64_t> shape = ids.sizes().vec();
  shape.push_back(weight.cols());
  return decode(weight.packed.index_select(0, indices), weight.scales.index_select(0, indices), weight.mode,
                weight.cols())
      .reshape(shape);
}

}  // namespace tessary::gemma4
