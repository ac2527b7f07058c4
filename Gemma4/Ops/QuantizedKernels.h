// The arithmetic behind quantizedMatmul and the row decoders, once per
// instruction set and picked at run time (KernelIsa.h). Raw pointers only,
// so the per-set files stay free of libtorch.
#pragma once

#include <cstdint>

#include "Gemma4/Ops/KernelIsa.h"

namespace tessary::gemma4 {

// A 2-D packed weight (layout in Quantized.h), rows contiguous.
struct PackedMatrix {
  const std::uint32_t* words = nullptr;
  const float* scales = nullptr;
  const float* biases = nullptr;
  std::int64_t rows = 0;
  std::int64_t cols = 0;
  std::int64_t wordsPerRow = 0;
  std::int64_t groups = 0;  // per row
  int bits = 4;
  int groupSize = 64;
};

struct QuantizedKernels {
  // Widths whose codes never straddle a word: the GEMV reads them in place.
  static bool gemvReads(int bits) { return bits == 2 || bits == 4 || bits == 8; }

  KernelIsa isa;

  // GEMV (one decoded token, or a few rows). The input row is reordered once
  // to meet the packed codes lane by lane; each weight group then adds
  // scale * dot(codes, x) + bias * sum(x). Only for gemvReads widths.
  //
  // Floats one prepared input row takes.
  std::int64_t (*gemvInputWidth)(std::int64_t cols, int bits);
  // Writes the prepared row and its per-group sums (cols / groupSize floats).
  void (*prepareGemvInput)(const float* x, std::int64_t cols, int bits, int groupSize, float* prepared,
                           float* groupSums);
  // out[r * outStride + row] for weight rows [begin, end) and input rows
  // r < inputs (prepared rows `preparedStride` apart, group sums w.groups apart).
  void (*gemvRows)(const PackedMatrix& w, const float* prepared, std::int64_t preparedStride,
                   const float* groupSums, std::int64_t inputs, std::int64_t begin, std::int64_t end, float* out,
                   std::int64_t outStride);

  // Columns [firstCol, firstCol + count) of one weight row as floats,
  // scale * code + bias rounded as two operations (never fused), so every
  // set decodes bit for bit alike. Both bounds are whole groups.
  void (*decodeRow)(const PackedMatrix& w, std::int64_t row, std::int64_t firstCol, std::int64_t count, float* out);

  // Prompt product: out[r * outStride + row] = dot(x row r, weight row) for
  // weight rows [begin, end) and all m input rows (x rows `w.cols` apart).
  // Panels of `panelRows` weight rows are decoded a slice of columns at a
  // time into `scratch` (scratchFloats floats) and met by every input row.
  void (*blockedProduct)(const PackedMatrix& w, const float* x, std::int64_t m, std::int64_t begin,
                         std::int64_t end, float* out, std::int64_t outStride, float* scratch);
  std::int64_t panelRows;
  std::int64_t scratchFloats;

  // The GEMV of 4-bit weights against an input rounded to 8-bit integers
  // (see setQuantisedInputGemv in Quantized.h); null where the set has none.
  // Writes int8InputWidth(cols) bytes, int8InputBlocks(cols) scales and the
  // exact per-group sums.
  void (*prepareInt8Input)(const float* x, std::int64_t cols, int groupSize, std::int8_t* q, float* blockScales,
                           float* groupSums) = nullptr;
  // As gemvRows, with inputs `inputStride` bytes (and their scales) apart.
  void (*gemvRowsInt8)(const PackedMatrix& w, const std::int8_t* q, const float* blockScales,
                       std::int64_t inputStride, const float* groupSums, std::int64_t inputs, std::int64_t begin,
                       std::int64_t end, float* out, std::int64_t outStride) = nullptr;
};

// Input values that share one scale on the 8-bit input path, and the bytes
// a prepared block takes (64 integers and eight 32-bit lane sums).
constexpr std::int64_t kInt8InputBlock = 64;
constexpr std::int64_t kInt8BlockBytes = 96;
inline std::int64_t int8InputBlocks(std::int64_t cols) { return (cols + kInt8InputBlock - 1) / kInt8InputBlock; }
inline std::int64_t int8InputWidth(std::int64_t cols) { return int8InputBlocks(cols) * kInt8BlockBytes; }

// The kernels of `isa`; a set the build lacks falls back to the portable one.
const QuantizedKernels& quantizedKernels(KernelIsa isa);

// Per-set tables, defined in QuantizedKernels<Set>.cpp.
const QuantizedKernels& portableQuantizedKernels();
const QuantizedKernels* avx2QuantizedKernels();    // null where the build cannot target it
const QuantizedKernels* avx512QuantizedKernels();  // null where the build cannot target it

}  // namespace tessary::gemma4
