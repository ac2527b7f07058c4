#include "Gemma4/Ops/LowBitPacking.h"

#include <ATen/ops/empty.h>
#include <ATen/ops/zeros.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {
namespace {

std::vector<std::int64_t> withLastAxis(const at::Tensor& t, std::int64_t last) {
  std::vector<std::int64_t> shape = t.sizes().vec();
  if (shape.empty()) shape.push_back(last);
  shape.back() = last;
  return shape;
}

}  // namespace

at::Tensor packLowBits(const at::Tensor& values, int bits) {
  if (bits < 1) return at::zeros(withLastAxis(values, 0), at::kInt);
  if (bits > 32) throw TessaryError::invalidInput("codes are at most 32 bits wide");
  const std::int64_t length = values.dim() == 0 ? 1 : values.size(-1);
  const std::int64_t width = packedWidth(length, bits);
  // int64 holds every uint32 code; the mask below keeps only the low bits.
  const at::Tensor codes = values.to(at::kLong).contiguous().reshape({-1, length});
  const std::int64_t rows = codes.size(0);
  at::Tensor packed = at::zeros({rows, width}, at::kInt);
  const auto* in = codes.data_ptr<std::int64_t>();
  auto* out = reinterpret_cast<std::uint32_t*>(packed.data_ptr<std::int32_t>());
  at::parallel_for(0, rows, 64, [&](std::int64_t begin, std::int64_t end) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(length));
    for (std::int64_t r = begin; r < end; ++r) {
      for (std::int64_t i = 0; i < length; ++i) row[i] = static_cast<std::uint32_t>(in[r * length + i]);
      packCodes(row.data(), length, bits, out + r * width);
    }
  });
  return packed.reshape(withLastAxis(values, width));
}

at::Tensor unpackLowBits(const at::Tensor& packed, int bits, std::int64_t length) {
  if (bits < 1) return at::zeros(withLastAxis(packed, 0), at::kInt);
  if (bits > 32) throw TessaryError::invalidInput("codes are at most 32 bits wide");
  const std::int64_t width = packed.dim() == 0 ? 1 : packed.size(-1);
  if (packedWidth(length, bits) > width) {
    throw TessaryError::invalidInput(std::to_string(width) + " words cannot hold " + std::to_string(length) +
                                     " codes of " + std::to_string(bits) + " bits");
  }
  const at::Tensor words = packed.to(at::kInt).contiguous().reshape({-1, width});
  const std::int64_t rows = words.size(0);
  at::Tensor codes = at::empty({rows, length}, at::kInt);
  const auto* in = reinterpret_cast<const std::uint32_t*>(words.data_ptr<std::int32_t>());
  auto* out = reinterpret_cast<std::uint32_t*>(codes.data_ptr<std::int32_t>());
  at::parallel_for(0, rows, 64, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) unpackCodes(in + r * width, length, bits, out + r * length);
  });
  return codes.reshape(withLastAxis(packed, length));
}

}  // namespace tessary::gemma4
