// Rotary position embeddings. The standard layer turns every channel pair
// of a head with frequencies base^(-2i/dims); the proportional one turns
// only a leading fraction of the pairs but spaces their frequencies as if
// the whole head turned, leaving the other pairs still. Both rotate x
// [..., T, D] with the token at index t standing at position offset + t.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::gemma4 {

class RoPELayer {
 public:
  virtual ~RoPELayer() = default;
  virtual at::Tensor operator()(const at::Tensor& x, std::int64_t offset) const = 0;
};

// The pair angles are position * scale * inverseFrequencies[i]; pair i is
// (i, i + dims/2), or (2i, 2i + 1) when traditional; channels from
// 2 * inverseFrequencies.size() on pass through. Computed in float32, the
// result has x's element type.
at::Tensor applyRotary(const at::Tensor& x, bool traditional, const std::vector<float>& inverseFrequencies,
                       std::int64_t offset, float scale);

class StandardRoPE final : public RoPELayer {
 public:
  StandardRoPE(std::int64_t dims, bool traditional, float base, float scale);
  at::Tensor operator()(const at::Tensor& x, std::int64_t offset) const override;

 private:
  bool traditional_;
  float scale_;
  std::vector<float> inverseFrequencies_;
};

class ProportionalRoPE final : public RoPELayer {
 public:
  // Throws TessaryError::invalidInput for a factor that is not finite or
  // above 1, which would turn more pairs than the head has.
  ProportionalRoPE(std::int64_t dims, bool traditional, float base, float factor, float partialRotaryFactor);
  at::Tensor operator()(const at::Tensor& x, std::int64_t offset) const override;

  std::int64_t dims() const { return dims_; }
  bool traditional() const { return traditional_; }
  // One divisor of the position per channel pair (+infinity: the pair stays
  // still); none when no pair turns and the layer is the identity.
  const std::optional<std::vector<float>>& freqs() const { return freqs_; }

 private:
  std::int64_t dims_;
  bool traditional_;
  std::optional<std::vector<float>> freqs_;
  std::vector<float> inverseFrequencies_;
};

// Either kind behind one field of an attention layer.
class RoPEWrapper {
 public:
  explicit RoPEWrapper(std::shared_ptr<const RoPELayer> inner) : inner_(std::move(inner)) {}
  at::Tensor operator()(const at::Tensor& x, std::int64_t offset) const { return (*inner_)(x, offset); }
  const RoPELayer& inner() const { return *inner_; }

 private:
  std::shared_ptr<const RoPELayer> inner_;
};

struct RoPEFactory {
  RoPEFactory() = delete;
  // "proportional" builds a ProportionalRoPE; any other type the standard
  // layer with scale 1, ignoring both factors.
  static RoPEWrapper create(std::int64_t dims, float base, bool traditional, const std::string& ropeType,
                            float partialRotaryFactor, float factor);
};

}  // namespace tessary::gemma4
