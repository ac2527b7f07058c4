// The quantised kernels written once over a vector type `V` and included by
// each QuantizedKernels<Set>.cpp after it has switched its instruction set on
// and defined V. Everything here has internal linkage and calls no library
// template, so no function built for a wide set can stand in for a portable
// one at link time. Include <cstdint> and QuantizedKernels.h first.
//
// V provides: kLanes, kTileRows, kTileCols; F (floats) and I (32-bit words);
// zero, set1, load, store, fma (a * b + c), add, sum (across lanes);
// loadWords, loadWordsPartial (first n words, the rest zero), andMask,
// shiftDown<n>, toFloat; expandScales (lane l gets s[l / wordsPerGroup]) and
// decode<Bits> (words to scale * code + bias, in code order).
#pragma once

namespace tessary::gemma4 {
namespace {

using Index = std::int64_t;

template <class V, int Bits>
constexpr Index kGemvBlock = V::kLanes * (32 / Bits);

template <class V, int Bits>
Index gemvWidthFor(Index cols) {
  constexpr Index block = kGemvBlock<V, Bits>;
  return (cols + block - 1) / block * block;
}

// Lane l of a block holds word l; step k of the block takes code k of every
// lane, so the input is reordered once: within each block,
// out[k * lanes + l] = x[l * codesPerWord + k]. The kernel masks code k in
// place instead of shifting it down, reading it as code * 2^(bits * k), which
// a float holds exactly; the input meeting it is scaled by 2^(-bits * k)
// (exact, a power of two), except for the word's top code, which is shifted
// down because masking it in place would set the sign bit. Padding past the
// row is zero.
template <class V, int Bits>
void prepareInputFor(const float* x, Index cols, float* out) {
  constexpr int perWord = 32 / Bits;
  constexpr int lanes = V::kLanes;
  const Index width = gemvWidthFor<V, Bits>(cols);
  for (Index b = 0; b < width; b += kGemvBlock<V, Bits>) {
    for (int k = 0; k < perWord; ++k) {
      const float factor = k + 1 < perWord ? 1.0f / static_cast<float>(1u << (Bits * k)) : 1.0f;
      for (int l = 0; l < lanes; ++l) {
        const Index i = b + l * perWord + k;
        out[b + k * lanes + l] = i < cols ? x[i] * factor : 0.0f;
      }
    }
  }
}

template <class V>
void prepareInput(const float* x, Index cols, int bits, int groupSize, float* prepared, float* sums) {
  if (bits == 2) prepareInputFor<V, 2>(x, cols, prepared);
  if (bits == 4) prepareInputFor<V, 4>(x, cols, prepared);
  if (bits == 8) prepareInputFor<V, 8>(x, cols, prepared);
  for (Index g = 0; g < cols / groupSize; ++g) {
    float sum = 0;
    for (int i = 0; i < groupSize; ++i) sum += x[g * groupSize + i];
    sums[g] = sum;
  }
}

template <class V>
Index gemvInputWidth(Index cols, int bits) {
  if (bits == 2) return gemvWidthFor<V, 2>(cols);
  if (bits == 4) return gemvWidthFor<V, 4>(cols);
  return gemvWidthFor<V, 8>(cols);
}

// One block of lanes words against its slice of the prepared input, into
// two independent sums.
template <class V, int Bits>
__attribute__((always_inline)) inline void accumulateBlock(typename V::I words, const float* xs,
                                                           typename V::F* acc) {
  constexpr int perWord = 32 / Bits;
  constexpr std::uint32_t mask = (1u << Bits) - 1;
#pragma GCC unroll 16
  for (int k = 0; k < perWord; ++k) {
    const typename V::I q =
        k + 1 < perWord ? V::andMask(words, mask << (Bits * k)) : V::template shiftDown<32 - Bits>(words);
    acc[k % 2] = V::fma(V::toFloat(q), V::load(xs + k * V::kLanes), acc[k % 2]);
  }
}

// sum over groups of scale[g] * dot(codes of group g, input), one row. Each
// group's two partial sums are scaled into two running totals, so a group
// costs two extra operations and no total waits on the one before.
template <class V, int Bits>
float rowDot(const std::uint32_t* words, const float* scales, const float* xs, Index wordsPerRow,
             Index wordsPerGroup) {
  using F = typename V::F;
  constexpr int lanes = V::kLanes;
  constexpr Index block = kGemvBlock<V, Bits>;
  F total[2] = {V::zero(), V::zero()};
  if (wordsPerGroup >= lanes) {
    // Whole blocks per group: one scale for every lane.
    const Index groups = wordsPerRow / wordsPerGroup;
    for (Index g = 0; g < groups; ++g) {
      F acc[2] = {V::zero(), V::zero()};
      for (Index b = 0; b < wordsPerGroup; b += lanes) {
        accumulateBlock<V, Bits>(V::loadWords(words), xs, acc);
        words += lanes;
        xs += block;
      }
      const F scale = V::set1(scales[g]);
      total[0] = V::fma(scale, acc[0], total[0]);
      total[1] = V::fma(scale, acc[1], total[1]);
    }
  } else {
    // Several groups per block: each lane takes its own group's scale.
    const Index groupsPerBlock = lanes / wordsPerGroup;
    const Index fullBlocks = wordsPerRow / lanes;
    for (Index b = 0; b < fullBlocks; ++b) {
      F acc[2] = {V::zero(), V::zero()};
      accumulateBlock<V, Bits>(V::loadWords(words), xs, acc);
      const F scale = V::expandScales(scales, wordsPerGroup);
      total[0] = V::fma(scale, acc[0], total[0]);
      total[1] = V::fma(scale, acc[1], total[1]);
      words += lanes;
      xs += block;
      scales += groupsPerBlock;
    }
    const int rest = static_cast<int>(wordsPerRow % lanes);
    if (rest > 0) {
      F acc[2] = {V::zero(), V::zero()};
      accumulateBlock<V, Bits>(V::loadWordsPartial(words, rest), xs, acc);
      float laneScales[lanes];
      for (int l = 0; l < lanes; ++l) laneScales[l] = l < rest ? scales[l / wordsPerGroup] : 0.0f;
      const F scale = V::load(laneScales);
      total[0] = V::fma(scale, acc[0], total[0]);
      total[1] = V::fma(scale, acc[1], total[1]);
    }
  }
  return V::sum(V::add(total[0], total[1]));
}

template <class V>
float plainDot(const float* a, const float* b, Index n) {
  typename V::F acc = V::zero();
  Index i = 0;
  for (; i + V::kLanes <= n; i += V::kLanes) acc = V::fma(V::load(a + i), V::load(b + i), acc);
  float total = V::sum(acc);
  for (; i < n; ++i) total += a[i] * b[i];
  return total;
}

template <class V, int Bits>
void gemvRowsFor(const PackedMatrix& w, const float* prepared, Index preparedStride, const float* sums,
                 Index inputs, Index begin, Index end, float* out, Index outStride) {
  const Index wordsPerGroup = static_cast<Index>(w.groupSize) * Bits / 32;
  for (Index row = begin; row < end; ++row) {
    const std::uint32_t* words = w.words + row * w.wordsPerRow;
    const float* scales = w.scales + row * w.groups;
    const float* biases = w.biases + row * w.groups;
    for (Index r = 0; r < inputs; ++r) {
      const float codes = rowDot<V, Bits>(words, scales, prepared + r * preparedStride, w.wordsPerRow, wordsPerGroup);
      out[r * outStride + row] = codes + plainDot<V>(biases, sums + r * w.groups, w.groups);
    }
  }
}

template <class V>
void gemvRows(const PackedMatrix& w, const float* prepared, Index preparedStride, const float* sums, Index inputs,
              Index begin, Index end, float* out, Index outStride) {
  if (w.bits == 2) gemvRowsFor<V, 2>(w, prepared, preparedStride, sums, inputs, begin, end, out, outStride);
  if (w.bits == 4) gemvRowsFor<V, 4>(w, prepared, preparedStride, sums, inputs, begin, end, out, outStride);
  if (w.bits == 8) gemvRowsFor<V, 8>(w, prepared, preparedStride, sums, inputs, begin, end, out, outStride);
}

// Codes of any width from the bit stream (see LowBitPacking.h), as floats.
inline void unpackStream(const std::uint32_t* words, int count, int bits, float* out) {
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t pending = 0;
  int available = 0;
  for (int i = 0; i < count; ++i) {
    if (available < bits) {
      pending |= static_cast<std::uint64_t>(*words++) << available;
      available += 32;
    }
    out[i] = static_cast<float>(static_cast<std::uint32_t>(pending & mask));
    pending >>= bits;
    available -= bits;
  }
}

template <class V>
void decodeRow(const PackedMatrix& w, Index row, Index firstCol, Index count, float* out) {
  const int groupSize = w.groupSize;
  const Index wordsPerGroup = static_cast<Index>(groupSize) * w.bits / 32;
  const Index firstGroup = firstCol / groupSize;
  const std::uint32_t* words = w.words + row * w.wordsPerRow + firstGroup * wordsPerGroup;
  const float* scales = w.scales + row * w.groups + firstGroup;
  const float* biases = w.biases + row * w.groups + firstGroup;
  for (Index g = 0; g < count / groupSize; ++g) {
    float* o = out + g * groupSize;
    const float s = scales[g];
    const float b = biases[g];
    if (w.bits == 2) {
      V::template decode<2>(words, wordsPerGroup, s, b, o);
    } else if (w.bits == 4) {
      V::template decode<4>(words, wordsPerGroup, s, b, o);
    } else if (w.bits == 8) {
      V::template decode<8>(words, wordsPerGroup, s, b, o);
    } else {
      unpackStream(words, groupSize, w.bits, o);
      for (int i = 0; i < groupSize; ++i) o[i] = s * o[i] + b;
    }
    words += wordsPerGroup;
  }
}

// Rows x Cols dot products of `depth` values (a multiple of the lanes): x
// rows `xStride` apart, decoded weight rows `wStride` apart. Each loaded
// vector feeds several multiply-adds; the sums are reduced across lanes once.
template <class V, int Rows, int Cols>
void microTile(const float* x, Index xStride, const float* w, Index wStride, Index depth, float* out,
               Index outStride, bool accumulate) {
  using F = typename V::F;
  F acc[Rows][Cols];
#pragma GCC unroll 8
  for (int r = 0; r < Rows; ++r) {
#pragma GCC unroll 8
    for (int c = 0; c < Cols; ++c) acc[r][c] = V::zero();
  }
  for (Index k = 0; k < depth; k += V::kLanes) {
    F wv[Cols];
#pragma GCC unroll 8
    for (int c = 0; c < Cols; ++c) wv[c] = V::load(w + c * wStride + k);
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
      const F xv = V::load(x + r * xStride + k);
#pragma GCC unroll 8
      for (int c = 0; c < Cols; ++c) acc[r][c] = V::fma(xv, wv[c], acc[r][c]);
    }
  }
#pragma GCC unroll 8
  for (int r = 0; r < Rows; ++r) {
#pragma GCC unroll 8
    for (int c = 0; c < Cols; ++c) {
      const float sum = V::sum(acc[r][c]);
      float& o = out[r * outStride + c];
      o = accumulate ? o + sum : sum;
    }
  }
}

template <class V, int Rows>
void microTileRows(int cols, const float* x, Index xStride, const float* w, Index wStride, Index depth, float* out,
                   Index outStride, bool accumulate) {
  static_assert(V::kTileCols >= 1 && V::kTileCols <= 4);
  switch (cols) {
    case 1:
      return microTile<V, Rows, 1>(x, xStride, w, wStride, depth, out, outStride, accumulate);
    case 2:
      if constexpr (V::kTileCols >= 2) return microTile<V, Rows, 2>(x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 3:
      if constexpr (V::kTileCols >= 3) return microTile<V, Rows, 3>(x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 4:
      if constexpr (V::kTileCols >= 4) return microTile<V, Rows, 4>(x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
  }
}

template <class V>
void microTileAny(int rows, int cols, const float* x, Index xStride, const float* w, Index wStride, Index depth,
                  float* out, Index outStride, bool accumulate) {
  static_assert(V::kTileRows >= 1 && V::kTileRows <= 6);
  switch (rows) {
    case 1:
      return microTileRows<V, 1>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
    case 2:
      if constexpr (V::kTileRows >= 2) return microTileRows<V, 2>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 3:
      if constexpr (V::kTileRows >= 3) return microTileRows<V, 3>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 4:
      if constexpr (V::kTileRows >= 4) return microTileRows<V, 4>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 5:
      if constexpr (V::kTileRows >= 5) return microTileRows<V, 5>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
    case 6:
      if constexpr (V::kTileRows >= 6) return microTileRows<V, 6>(cols, x, xStride, w, wStride, depth, out, outStride, accumulate);
      break;
  }
}

// Weight rows per decoded panel and columns per slice: a panel slice of
// 48 x 512 floats (96 KiB) stays in the second-level cache while every input
// row passes over it; one tile's weight rows (6 KiB) stay in the first.
constexpr Index kPanelRows = 48;
constexpr Index kSliceCols = 512;

template <class V>
void blockedProduct(const PackedMatrix& w, const float* x, Index m, Index begin, Index end, float* out,
                    Index outStride, float* panel) {
  static_assert(kPanelRows % V::kTileCols == 0 && kSliceCols % 128 == 0);
  for (Index first = begin; first < end; first += kPanelRows) {
    const Index count = end - first < kPanelRows ? end - first : kPanelRows;
    for (Index k0 = 0; k0 < w.cols; k0 += kSliceCols) {
      // Slices and rows are whole groups, and groups whole vectors.
      const Index depth = w.cols - k0 < kSliceCols ? w.cols - k0 : kSliceCols;
      for (Index j = 0; j < count; ++j) decodeRow<V>(w, first + j, k0, depth, panel + j * depth);
      for (Index i = 0; i < m; i += V::kTileRows) {
        const int rows = static_cast<int>(m - i < V::kTileRows ? m - i : V::kTileRows);
        for (Index j = 0; j < count; j += V::kTileCols) {
          const int cols = static_cast<int>(count - j < V::kTileCols ? count - j : V::kTileCols);
          microTileAny<V>(rows, cols, x + i * w.cols + k0, w.cols, panel + j * depth, depth, depth,
                          out + i * outStride + first + j, outStride, k0 > 0);
        }
      }
    }
  }
}

template <class V>
constexpr QuantizedKernels kernelTable(KernelIsa isa) {
  return QuantizedKernels{isa,
                          &gemvInputWidth<V>,
                          &prepareInput<V>,
                          &gemvRows<V>,
                          &decodeRow<V>,
                          &blockedProduct<V>,
                          kPanelRows,
                          kPanelRows * kSliceCols};
}

}  // namespace
}  // namespace tessary::gemma4
