#include "Gemma4/Cache/TurboQuantCodec.h"

#include <ATen/CPUGeneratorImpl.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/empty.h>
#include <ATen/ops/linalg_qr.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/LowBitPacking.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {
namespace {

std::mutex matrixCacheLock;
std::map<std::string, at::Tensor>& rotationCache() {
  static std::map<std::string, at::Tensor> cache;
  return cache;
}
std::map<std::string, at::Tensor>& projectionCache() {
  static std::map<std::string, at::Tensor> cache;
  return cache;
}
std::map<std::string, at::Tensor>& codebookCache() {
  static std::map<std::string, at::Tensor> cache;
  return cache;
}

std::string cacheKey(std::int64_t a, std::uint64_t b) {
  return std::to_string(a) + "_" + std::to_string(b);
}

// Looked up and stored under the lock; built outside it, so two threads may
// build the same entry and the later (equal) one stays.
template <class Build>
at::Tensor cached(std::map<std::string, at::Tensor>& cache, const std::string& key, Build build) {
  {
    std::lock_guard<std::mutex> lock(matrixCacheLock);
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
  }
  at::Tensor value = build();
  std::lock_guard<std::mutex> lock(matrixCacheLock);
  cache[key] = value;
  return value;
}

at::Tensor normalDraw(std::int64_t dim, std::uint64_t generatorSeed) {
  at::Generator generator = at::detail::createCPUGenerator(generatorSeed);
  return at::randn({dim, dim}, generator, at::TensorOptions().dtype(at::kFloat));
}

at::Tensor lastAxisNorm(const at::Tensor& x) {
  return x.pow(2).sum(-1).sqrt();
}

std::vector<std::int64_t> leadingWith(const at::Tensor& t, std::int64_t last) {
  std::vector<std::int64_t> shape = t.sizes().vec();
  shape.back() = last;
  return shape;
}

// [B, H, M, L, D] x [B, H, T, D] -> [B, H, M, L, T].
at::Tensor groupedScores(const at::Tensor& q5, const at::Tensor& keys) {
  const auto b = q5.size(0), h = q5.size(1), m = q5.size(2), l = q5.size(3), d = q5.size(4);
  const at::Tensor flat = q5.reshape({b, h, m * l, d});
  return at::matmul(flat, keys.transpose(-1, -2)).reshape({b, h, m, l, keys.size(2)});
}

at::Tensor normsForScores(const at::Tensor& norms) {
  return norms.to(at::kFloat).unsqueeze(2).unsqueeze(2);
}

}  // namespace

std::int64_t TurboQuantMSEState::nbytes() const {
  return norms.numel() * norms.element_size() + indices.numel() * indices.element_size();
}

std::int64_t TurboQuantProdState::nbytes() const {
  std::int64_t total = 0;
  for (const at::Tensor* t : {&norms, &mseIndices, &residualNorms, &qjlSigns}) {
    total += t->numel() * t->element_size();
  }
  return total;
}

at::Tensor makeRotation(std::int64_t dim, std::uint64_t seed) {
  if (dim < 1) return at::zeros({0, 0}, at::kFloat);
  if (dim == 1) return at::ones({1, 1}, at::kFloat);
  return cached(rotationCache(), cacheKey(dim, seed), [&] {
    const at::Tensor g = normalDraw(dim, seed + static_cast<std::uint64_t>(dim) * 7919u);
    const auto [q, r] = at::linalg_qr(g);
    // Fixing each column's sign against R's diagonal makes the draw Haar-distributed.
    return q.mul(r.diagonal().sign().unsqueeze(0)).contiguous();
  });
}

at::Tensor makeProjection(std::int64_t dim, std::uint64_t seed) {
  if (dim < 1) return at::zeros({0, 0}, at::kFloat);
  return cached(projectionCache(), cacheKey(dim, seed),
                [&] { return normalDraw(dim, seed + static_cast<std::uint64_t>(dim) * 2971u + 17u); });
}

std::vector<float> coordinateDensity(const std::vector<float>& grid, std::int64_t dim) {
  const std::size_t n = grid.size();
  std::vector<float> weights(n, n ? 1.0f / static_cast<float>(n) : 0.0f);
  if (dim < 2 || n == 0) return weights;
  const float d = static_cast<float>(dim);
  const float constant = std::lgamma(d / 2.0f) - 0.5723649f - std::lgamma((d - 1.0f) / 2.0f);
  const float exponent = (d - 3.0f) / 2.0f;
  std::vector<float> logs(n);
  for (std::size_t k = 0; k < n; ++k) {
    logs[k] = constant + exponent * std::log(std::max(1.0f - grid[k] * grid[k], 1e-30f));
  }
  const float top = *std::max_element(logs.begin(), logs.end());
  float sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    logs[k] = std::exp(logs[k] - top);
    sum += logs[k];
  }
  if (!(sum > 0)) return weights;
  for (std::size_t k = 0; k < n; ++k) weights[k] = logs[k] / sum;
  return weights;
}

namespace {

std::vector<float> lloydMaxLevels(std::int64_t dim, int bits) {
  const std::int64_t n = std::int64_t{1} << bits;
  std::vector<float> levels(static_cast<std::size_t>(n));
  if (dim <= 1) {
    for (std::int64_t j = 0; j < n; ++j) {
      levels[j] = static_cast<float>(j) * 2.0f / static_cast<float>(n - 1) - 1.0f;
    }
    return levels;
  }
  constexpr std::int64_t kGrid = 32768;
  std::vector<float> grid(kGrid);
  for (std::int64_t k = 0; k < kGrid; ++k) grid[k] = static_cast<float>(k) * 1.999998f / 32767.0f - 0.999999f;
  const std::vector<float> w = coordinateDensity(grid, dim);
  std::vector<float> cumulative(kGrid);
  float running = 0;
  for (std::int64_t k = 0; k < kGrid; ++k) cumulative[k] = running += w[k];

  // Start from the quantiles of the density, interpolated on the grid.
  for (std::int64_t j = 0; j < n; ++j) {
    const float target = (static_cast<float>(j) + 0.5f) / static_cast<float>(n);
    std::int64_t k = 0;
    while (k < kGrid - 2 && !(target <= cumulative[k + 1])) ++k;
    const float lo = cumulative[k], hi = cumulative[k + 1];
    const float t = hi > lo ? (target - lo) / (hi - lo) : 0.0f;
    levels[j] = grid[k] + t * (grid[k + 1] - grid[k]);
  }

  std::vector<float> boundaries(static_cast<std::size_t>(n + 1));
  std::vector<double> weightSums(static_cast<std::size_t>(n)), weightedPositions(weightSums.size());
  for (int iteration = 0; iteration < 100; ++iteration) {
    boundaries.front() = -1.0f;
    boundaries.back() = 1.0f;
    for (std::int64_t i = 1; i < n; ++i) boundaries[i] = (levels[i - 1] + levels[i]) / 2.0f;
    std::fill(weightSums.begin(), weightSums.end(), 0.0);
    std::fill(weightedPositions.begin(), weightedPositions.end(), 0.0);
    std::int64_t cell = 0;
    for (std::int64_t k = 0; k < kGrid; ++k) {
      const float x = grid[k];
      if (x < boundaries[0]) continue;
      while (cell < n - 1 && x >= boundaries[cell + 1]) ++cell;
      weightSums[cell] += w[k];
      weightedPositions[cell] += static_cast<double>(w[k]) * x;
    }
    float largestChange = 0;
    std::vector<float> next = levels;
    for (std::int64_t j = 0; j < n; ++j) {
      if (weightSums[j] > 0) next[j] = static_cast<float>(weightedPositions[j] / weightSums[j]);
      largestChange = std::max(largestChange, std::abs(next[j] - levels[j]));
    }
    levels = std::move(next);
    if (largestChange < 1e-6f) break;
  }
  return levels;
}

}  // namespace

at::Tensor makeCodebook(std::int64_t dim, int bits) {
  if (bits < 1) return at::zeros({0}, at::kFloat);
  if (bits > 16) throw TessaryError::invalidInput("TurboQuant codes are at most 16 bits wide");
  return cached(codebookCache(), cacheKey(dim, static_cast<std::uint64_t>(bits)),
                [&] { return at::tensor(lloydMaxLevels(dim, bits)); });
}

TurboQuantMSECodec::TurboQuantMSECodec(std::int64_t dim, int bits, std::uint64_t seed)
    : dim_(dim), bits_(bits) {
  rotation_ = makeRotation(dim, seed);
  rotationT_ = dim == 0 ? rotation_ : rotation_.t().contiguous();
  codebook_ = makeCodebook(dim, bits);
  levels_.assign(codebook_.data_ptr<float>(), codebook_.data_ptr<float>() + codebook_.numel());
  for (std::size_t i = 0; i + 1 < levels_.size(); ++i)
    thresholds_.push_back((levels_[i] + levels_[i + 1]) / 2.0f);
  midpoints_ = bits < 1 || levels_.size() < 2 ? at::zeros({0}, at::kFloat) : at::tensor(thresholds_);
}

at::Tensor TurboQuantMSECodec::codesOf(const at::Tensor& rotated) const {
  const at::Tensor y = rotated.to(at::kFloat).contiguous().reshape({-1, dim_});
  const std::int64_t rows = y.size(0);
  const std::int64_t width = packedWidth(dim_, bits_);
  at::Tensor packed = at::zeros({rows, width}, at::kInt);
  const float* in = y.data_ptr<float>();
  auto* out = reinterpret_cast<std::uint32_t*>(packed.data_ptr<std::int32_t>());
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    std::vector<std::uint32_t> codes(static_cast<std::size_t>(dim_));
    for (std::int64_t r = begin; r < end; ++r) {
      for (std::int64_t i = 0; i < dim_; ++i) {
        // The number of thresholds strictly below the value: a tie takes the lower code.
        const float v = in[r * dim_ + i];
        codes[i] = static_cast<std::uint32_t>(std::lower_bound(thresholds_.begin(), thresholds_.end(), v) -
                                              thresholds_.begin());
      }
      packCodes(codes.data(), dim_, bits_, out + r * width);
    }
  });
  return packed.reshape(leadingWith(rotated, width));
}

at::Tensor TurboQuantMSECodec::quantizeUnit(const at::Tensor& unit) const {
  if (bits_ < 1) return at::zeros(leadingWith(unit, 0), at::kInt);
  return codesOf(at::matmul(unit.to(at::kFloat), rotationT_));
}

std::pair<at::Tensor, at::Tensor> TurboQuantMSECodec::quantizeUnitWithReconstruction(
    const at::Tensor& unit) const {
  if (bits_ < 1) return {at::zeros(leadingWith(unit, 0), at::kInt), at::zeros(unit.sizes(), at::kFloat)};
  const at::Tensor codes = quantizeUnit(unit);
  return {codes, at::matmul(levelsOf(codes), rotation_)};
}

at::Tensor TurboQuantMSECodec::levelsOf(const at::Tensor& codes) const {
  const std::int64_t width = codes.size(-1);
  const at::Tensor words = codes.contiguous().reshape({-1, width});
  const std::int64_t rows = words.size(0);
  at::Tensor out = at::empty({rows, dim_}, at::kFloat);
  const auto* in = reinterpret_cast<const std::uint32_t*>(words.data_ptr<std::int32_t>());
  float* o = out.data_ptr<float>();
  const float* table = levels_.data();
  at::parallel_for(0, rows, 32, [&](std::int64_t begin, std::int64_t end) {
    std::vector<std::uint32_t> indices(static_cast<std::size_t>(dim_));
    for (std::int64_t r = begin; r < end; ++r) {
      unpackCodes(in + r * width, dim_, bits_, indices.data());
      for (std::int64_t i = 0; i < dim_; ++i) o[r * dim_ + i] = table[indices[i]];
    }
  });
  return out.reshape(leadingWith(codes, dim_));
}

at::Tensor TurboQuantMSECodec::dequantizeUnit(const at::Tensor& codes) const {
  if (bits_ < 1) return at::zeros(leadingWith(codes, dim_), at::kFloat);
  return at::matmul(levelsOf(codes), rotation_);
}

TurboQuantMSEState TurboQuantMSECodec::quantize(const at::Tensor& x) const {
  const at::Tensor xf = x.to(at::kFloat);
  const at::Tensor norms = lastAxisNorm(xf);
  const at::Tensor unit = xf.div(norms.clamp_min(1e-6f).unsqueeze(-1));
  return {norms.to(at::kHalf), quantizeUnit(unit)};
}

at::Tensor TurboQuantMSECodec::dequantize(const TurboQuantMSEState& state) const {
  return state.norms.to(at::kFloat).unsqueeze(-1).mul(dequantizeUnit(state.indices));
}

at::Tensor TurboQuantMSECodec::prepareQueries(const at::Tensor& q) const {
  return at::matmul(q.to(at::kFloat), rotationT_);
}

at::Tensor TurboQuantMSECodec::scorePrepared(const at::Tensor& qp, const TurboQuantMSEState& keys) const {
  // (q·Rᵀ)·c = q·(c·R): the codebook levels are scored in the rotated space.
  return groupedScores(qp.to(at::kFloat), levelsOf(keys.indices)).mul(normsForScores(keys.norms));
}

at::Tensor TurboQuantMSECodec::score(const at::Tensor& q, const TurboQuantMSEState& keys) const {
  return scorePrepared(prepareQueries(q), keys);
}

at::Tensor TurboQuantMSECodec::weightedSumRotatedChunk(const at::Tensor& w,
                                                       const TurboQuantMSEState& values) const {
  const auto b = w.size(0), h = w.size(1), m = w.size(2), l = w.size(3), t = w.size(4);
  const at::Tensor scaled = w.to(at::kFloat).mul(normsForScores(values.norms)).reshape({b, h, m * l, t});
  return at::matmul(scaled, levelsOf(values.indices)).reshape({b, h, m, l, dim_});
}

at::Tensor TurboQuantMSECodec::weightedSum(const at::Tensor& w, const TurboQuantMSEState& values) const {
  return at::matmul(weightedSumRotatedChunk(w, values), rotation_);
}

at::Tensor TurboQuantMSECodec::weightedSumFromScores(const at::Tensor& scores,
                                                     const TurboQuantMSEState& values) const {
  return weightedSum(scores.to(at::kFloat).softmax(-1), values);
}

TurboQuantProdCodec::TurboQuantProdCodec(std::int64_t dim, int bits, std::uint64_t seed)
    : dim_(dim), bits_(bits), mse_(dim, std::max(bits - 1, 0), seed) {
  projection_ = makeProjection(dim, seed + 1);
  projectionT_ = dim == 0 ? projection_ : projection_.t().contiguous();
  queryTransformT_ = dim == 0 ? at::zeros({0, 0}, at::kFloat) : at::cat({mse_.rotationT(), projectionT_}, -1);
  scale_ = dim == 0 ? 0.0f : 1.2533141f / static_cast<float>(dim);
}

TurboQuantProdState TurboQuantProdCodec::quantize(const at::Tensor& x) const {
  const at::Tensor xf = x.to(at::kFloat);
  const at::Tensor norms = lastAxisNorm(xf);
  const at::Tensor unit = xf.div(norms.clamp_min(1e-6f).unsqueeze(-1));
  const auto [codes, reconstruction] = mse_.quantizeUnitWithReconstruction(unit);
  const at::Tensor residual = unit.sub(reconstruction);
  const at::Tensor projected = at::matmul(residual, projectionT_);
  return {norms.to(at::kHalf), codes, lastAxisNorm(residual).to(at::kHalf),
          packLowBits(projected.ge(0).to(at::kLong), 1)};  // zero counts as positive
}

at::Tensor TurboQuantProdCodec::signsOf(const TurboQuantProdState& state) const {
  return unpackLowBits(state.qjlSigns, 1, dim_).to(at::kFloat).mul(2).sub(1);
}

at::Tensor TurboQuantProdCodec::dequantize(const TurboQuantProdState& state) const {
  const at::Tensor base = mse_.dequantizeUnit(state.mseIndices);
  const at::Tensor correction = at::matmul(signsOf(state), projection_)
                                    .mul(state.residualNorms.to(at::kFloat).unsqueeze(-1))
                                    .mul(scale_);
  return state.norms.to(at::kFloat).unsqueeze(-1).mul(base.add(correction));
}

std::pair<at::Tensor, at::Tensor> TurboQuantProdCodec::prepareQueries(const at::Tensor& q) const {
  const at::Tensor t = at::matmul(q.to(at::kFloat), queryTransformT_);
  return {t.slice(-1, 0, dim_), t.slice(-1, dim_)};
}

at::Tensor TurboQuantProdCodec::scorePrepared(const std::pair<at::Tensor, at::Tensor>& prepared,
                                              const TurboQuantProdState& keys) const {
  const auto& [qRot, qProj] = prepared;
  const std::int64_t tokens = keys.norms.size(2);
  at::Tensor base =
      mse_.bits() >= 1
          ? mse_.scorePrepared(qRot, {keys.norms, keys.mseIndices})
          : at::zeros({qProj.size(0), qProj.size(1), qProj.size(2), qProj.size(3), tokens}, at::kFloat);
  const at::Tensor sketch = groupedScores(qProj, signsOf(keys));
  const at::Tensor residual = normsForScores(keys.residualNorms).mul(scale_).mul(sketch);
  return base.add(normsForScores(keys.norms).mul(residual));
}

at::Tensor TurboQuantProdCodec::score(const at::Tensor& q, const TurboQuantProdState& keys) const {
  return scorePrepared(prepareQueries(q), keys);
}

}  // namespace tessary::gemma4
