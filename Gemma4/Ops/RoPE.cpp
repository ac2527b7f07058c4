#include "Gemma4/Ops/RoPE.h"

#include <ATen/ops/empty.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {

at::Tensor applyRotary(const at::Tensor& x, bool traditional, const std::vector<float>& inverseFrequencies,
                       std::int64_t offset, float scale) {
  if (x.dim() < 2) throw TessaryError::invalidInput("rotary embeddings need [..., T, D] input");
  const std::int64_t pairs = static_cast<std::int64_t>(inverseFrequencies.size());
  const std::int64_t tokens = x.size(-2);
  const std::int64_t width = x.size(-1);
  if (2 * pairs > width) throw TessaryError::invalidInput("more rotary pairs than the head has channels");
  const at::Tensor input = x.to(at::kFloat).contiguous();
  // A copy made just above (a permuted or half-precision x) is rotated in
  // place; x itself is never written.
  const bool fresh = !input.is_same(x) && input.data_ptr() != x.data_ptr();
  at::Tensor out = fresh ? input : at::empty(input.sizes(), at::kFloat);

  // One cos/sin table per call; angles in double so that far positions keep their precision.
  std::vector<float> cosines(static_cast<std::size_t>(tokens * pairs));
  std::vector<float> sines(cosines.size());
  for (std::int64_t t = 0; t < tokens; ++t) {
    const double position = static_cast<double>(offset + t) * scale;
    for (std::int64_t i = 0; i < pairs; ++i) {
      const double angle = position * inverseFrequencies[i];
      cosines[t * pairs + i] = static_cast<float>(std::cos(angle));
      sines[t * pairs + i] = static_cast<float>(std::sin(angle));
    }
  }

  const float* in = input.data_ptr<float>();
  float* o = out.data_ptr<float>();
  const std::int64_t vectors = width == 0 ? 0 : input.numel() / width;
  const std::int64_t half = traditional ? 0 : pairs;
  at::parallel_for(0, vectors, 64, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t v = begin; v < end; ++v) {
      const std::int64_t t = v % tokens;
      const float* c = cosines.data() + t * pairs;
      const float* s = sines.data() + t * pairs;
      const float* xv = in + v * width;
      float* ov = o + v * width;
      if (ov != xv) std::memcpy(ov, xv, static_cast<std::size_t>(width) * sizeof(float));
      for (std::int64_t i = 0; i < pairs; ++i) {
        const std::int64_t first = traditional ? 2 * i : i;
        const std::int64_t second = traditional ? 2 * i + 1 : i + half;
        const float a = xv[first];
        const float b = xv[second];
        ov[first] = a * c[i] - b * s[i];
        ov[second] = b * c[i] + a * s[i];
      }
    }
  });
  return x.scalar_type() == at::kFloat ? out : out.to(x.scalar_type());
}

StandardRoPE::StandardRoPE(std::int64_t dims, bool traditional, float base, float scale)
    : traditional_(traditional), scale_(scale) {
  const std::int64_t pairs = dims / 2;
  for (std::int64_t i = 0; i < pairs; ++i) {
    const double exponent = static_cast<double>(2 * i) / static_cast<double>(dims);
    inverseFrequencies_.push_back(static_cast<float>(std::pow(static_cast<double>(base), -exponent)));
  }
}

at::Tensor StandardRoPE::operator()(const at::Tensor& x, std::int64_t offset) const {
  return applyRotary(x, traditional_, inverseFrequencies_, offset, scale_);
}

ProportionalRoPE::ProportionalRoPE(std::int64_t dims, bool traditional, float base, float factor,
                                   float partialRotaryFactor)
    : dims_(dims), traditional_(traditional) {
  const float turningPairsExact = partialRotaryFactor * static_cast<float>(dims) * 0.5f;
  if (!std::isfinite(turningPairsExact) || partialRotaryFactor > 1.0f) {
    throw TessaryError::invalidInput("partial rotary factor " + std::to_string(partialRotaryFactor) +
                                     " must be finite and at most 1");
  }
  const auto turningPairs = static_cast<std::int64_t>(turningPairsExact);  // truncates toward zero
  const std::int64_t turningWidth = 2 * turningPairs;
  if (turningWidth < 1) return;

  std::vector<float> freqs;
  for (std::int64_t k = 0; k < turningWidth; k += 2) {
    const float exponent = static_cast<float>(k) / static_cast<float>(dims);
    freqs.push_back(factor * std::pow(base, exponent));
  }
  if (dims - turningWidth >= 2) {
    freqs.insert(freqs.end(), static_cast<std::size_t>((dims - turningWidth) / 2),
                 std::numeric_limits<float>::infinity());
  }
  for (float f : freqs) inverseFrequencies_.push_back(1.0f / f);  // 1/inf = 0: the pair stays still
  freqs_ = std::move(freqs);
}

at::Tensor ProportionalRoPE::operator()(const at::Tensor& x, std::int64_t offset) const {
  if (!freqs_) return x;
  return applyRotary(x, traditional_, inverseFrequencies_, offset, 1.0f);
}

RoPEWrapper RoPEFactory::create(std::int64_t dims, float base, bool traditional, const std::string& ropeType,
                                float partialRotaryFactor, float factor) {
  if (ropeType == "proportional") {
    return RoPEWrapper(
        std::make_shared<ProportionalRoPE>(dims, traditional, base, factor, partialRotaryFactor));
  }
  return RoPEWrapper(std::make_shared<StandardRoPE>(dims, traditional, base, 1.0f));
}

}  // namespace tessary::gemma4
