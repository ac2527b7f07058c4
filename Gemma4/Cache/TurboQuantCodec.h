// TurboQuant codecs: a vector is stored as its length (float16) and, for its
// unit direction after a fixed random rotation, one low-bit code per
// coordinate choosing a level of a scalar codebook fitted to one coordinate
// of a random unit vector in that dimension. Attention logits and weighted
// sums are computed straight from the codes. Codes only ever meet the codec
// that made them: nothing here is persisted.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tessary::gemma4 {

struct TurboQuantMSEState {
  at::Tensor norms;    // float16 [..., ] lengths, normally [B, H, T]
  at::Tensor indices;  // int32 words [..., W], W = ceil(dim * bits / 32)
  std::int64_t length() const { return norms.dim() >= 3 ? norms.size(2) : 0; }
  std::int64_t nbytes() const;
};

struct TurboQuantProdState {
  at::Tensor norms;          // float16
  at::Tensor mseIndices;     // packed codes of the inner MSE codec
  at::Tensor residualNorms;  // float16 lengths of the unit-space residual
  at::Tensor qjlSigns;       // one-bit signs, W = ceil(dim / 32)
  std::int64_t length() const { return norms.dim() >= 3 ? norms.size(2) : 0; }
  std::int64_t nbytes() const;
};

// Process-wide tables, built once per key and shared by every codec.
// A random orthogonal [dim, dim] matrix (columns sign-fixed against QR).
at::Tensor makeRotation(std::int64_t dim, std::uint64_t seed);
// A standard normal [dim, dim] matrix.
at::Tensor makeProjection(std::int64_t dim, std::uint64_t seed);
// 2^bits ascending levels (Lloyd-Max on the coordinate density).
at::Tensor makeCodebook(std::int64_t dim, int bits);
// Weights of the grid points under the density of one coordinate of a
// uniformly random unit vector in `dim` dimensions; they sum to 1.
std::vector<float> coordinateDensity(const std::vector<float>& grid, std::int64_t dim);

class TurboQuantMSECodec {
 public:
  TurboQuantMSECodec(std::int64_t dim, int bits, std::uint64_t seed);

  std::int64_t dim() const { return dim_; }
  int bits() const { return bits_; }
  bool useRHT() const { return false; }
  const at::Tensor& rotation() const { return rotation_; }
  const at::Tensor& rotationT() const { return rotationT_; }
  const at::Tensor& codebook() const { return codebook_; }
  const at::Tensor& midpoints() const { return midpoints_; }
  const std::vector<float>& codebookValues() const { return levels_; }

  TurboQuantMSEState quantize(const at::Tensor& x) const;
  at::Tensor dequantize(const TurboQuantMSEState& state) const;
  at::Tensor prepareQueries(const at::Tensor& q) const;
  // qp [B, H, M, L, D] (already rotated) against keys [B, H, T, D]: [B, H, M, L, T].
  at::Tensor scorePrepared(const at::Tensor& qp, const TurboQuantMSEState& keys) const;
  at::Tensor scorePreparedChunk(const at::Tensor& qp, const TurboQuantMSEState& keys) const {
    return scorePrepared(qp, keys);
  }
  at::Tensor score(const at::Tensor& q, const TurboQuantMSEState& keys) const;
  // w [B, H, M, L, T] over values [B, H, T, D]: [B, H, M, L, D], still rotated.
  at::Tensor weightedSumRotatedChunk(const at::Tensor& w, const TurboQuantMSEState& values) const;
  at::Tensor weightedSum(const at::Tensor& w, const TurboQuantMSEState& values) const;
  at::Tensor weightedSumFromScores(const at::Tensor& scores, const TurboQuantMSEState& values) const;

  // Unit vectors [..., D] to packed codes [..., W].
  at::Tensor quantizeUnit(const at::Tensor& unit) const;
  // The codes and the unit-space reconstruction they stand for.
  std::pair<at::Tensor, at::Tensor> quantizeUnitWithReconstruction(const at::Tensor& unit) const;
  at::Tensor dequantizeUnit(const at::Tensor& codes) const;
  // The codebook level of every coordinate, rotated space: [..., D] float32.
  at::Tensor levelsOf(const at::Tensor& codes) const;

 private:
  at::Tensor codesOf(const at::Tensor& rotated) const;

  std::int64_t dim_;
  int bits_;
  at::Tensor rotation_;
  at::Tensor rotationT_;
  at::Tensor codebook_;
  at::Tensor midpoints_;
  std::vector<float> levels_;
  std::vector<float> thresholds_;
};

// One bit less of MSE code plus a one-bit sign sketch of the remaining
// error, so that inner products with a query are unbiased.
class TurboQuantProdCodec {
 public:
  TurboQuantProdCodec(std::int64_t dim, int bits, std::uint64_t seed);

  std::int64_t dim() const { return dim_; }
  int bits() const { return bits_; }
  const TurboQuantMSECodec& mseCodec() const { return mse_; }
  const at::Tensor& projection() const { return projection_; }
  const at::Tensor& projectionT() const { return projectionT_; }
  const at::Tensor& queryTransformT() const { return queryTransformT_; }
  float scale() const { return scale_; }

  TurboQuantProdState quantize(const at::Tensor& x) const;
  at::Tensor dequantize(const TurboQuantProdState& state) const;
  // (rotated query, projected query).
  std::pair<at::Tensor, at::Tensor> prepareQueries(const at::Tensor& q) const;
  at::Tensor scorePrepared(const std::pair<at::Tensor, at::Tensor>& prepared,
                           const TurboQuantProdState& keys) const;
  at::Tensor score(const at::Tensor& q, const TurboQuantProdState& keys) const;

 private:
  at::Tensor signsOf(const TurboQuantProdState& state) const;

  std::int64_t dim_;
  int bits_;
  TurboQuantMSECodec mse_;
  at::Tensor projection_;
  at::Tensor projectionT_;
  at::Tensor queryTransformT_;
  float scale_;
};

}  // namespace tessary::gemma4
