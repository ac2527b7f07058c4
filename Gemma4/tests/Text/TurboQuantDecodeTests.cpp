#include <ATen/CPUGeneratorImpl.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/randint.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "Gemma4/Cache/TurboQuantKVCache.h"
#include "Gemma4/Text/Gemma4TextModel.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::gemma4 {
namespace {

// Sliding and full layers alternating, three full layers of 8 key-value heads
// of width 256 (enough for the compressed cache to pay), and two shared layers
// that read the owners' caches.
Gemma4TextConfig compressibleConfig() {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.hiddenSize = 64;
  c.numHiddenLayers = 8;
  c.numKvSharedLayers = 2;
  c.intermediateSize = 128;
  c.numAttentionHeads = 8;
  c.numKeyValueHeads = 8;
  c.headDim = 32;
  c.globalHeadDim = 256;
  c.hiddenSizePerLayerInput = 4;
  c.vocabSize = 512;
  c.vocabSizePerLayerInput = 512;
  c.slidingWindow = 6;
  c.slidingWindowPattern = 2;
  return c;
}

// A standard cache over keys and values passed through the codecs a
// TurboQuant cache of the same budget uses: exact attention over exactly what
// the compressed cache reconstructs.
class RoundTripKVCache final : public KVCache {
 public:
  explicit RoundTripKVCache(float bits) : bits_(bits) {}

  std::int64_t offset() const override { return inner_.offset(); }
  std::pair<at::Tensor, at::Tensor> updateAndFetch(const at::Tensor& keys,
                                                   const at::Tensor& values) override {
    if (!keyCodec_) {
      const int keyBits = static_cast<int>(std::floor(bits_));
      keyCodec_.emplace(keys.size(-1), keyBits, 0);
      valueCodec_.emplace(values.size(-1), bits_ - keyBits > 0.01f ? keyBits + 1 : keyBits, 1);
    }
    return inner_.updateAndFetch(keyCodec_->dequantize(keyCodec_->quantize(keys)),
                                 valueCodec_->dequantize(valueCodec_->quantize(values)));
  }
  std::vector<at::Tensor> state() const override { return inner_.state(); }
  void setState(const std::vector<at::Tensor>& state) override { inner_.setState(state); }
  bool isTrimmable() const override { return false; }
  std::int64_t trim(std::int64_t) override { return 0; }
  AttentionMask makeMask(std::int64_t n, std::optional<std::int64_t> window,
                         bool returnArray) const override {
    return inner_.makeMask(n, window, returnArray);
  }
  std::unique_ptr<KVCache> copy() const override { return nullptr; }

 private:
  float bits_;
  StandardKVCache inner_;
  std::optional<TurboQuantMSECodec> keyCodec_;
  std::optional<TurboQuantMSECodec> valueCodec_;
};

at::Tensor logitsOf(const Gemma4LanguageModel& lm, const at::Tensor& ids, CacheList* caches) {
  TextForwardInputs in;
  in.inputs = ids;
  in.cache = caches;
  return lm(in);
}

// A 5-token prompt (the blockwise path), then one token at a time (the fused
// path), past the sliding window.
at::Tensor decodedStepByStep(const Gemma4LanguageModel& lm, const at::Tensor& ids, CacheList& caches) {
  std::vector<at::Tensor> steps{logitsOf(lm, ids.slice(1, 0, 5), &caches)};
  for (std::int64_t t = 5; t < ids.size(1); ++t)
    steps.push_back(logitsOf(lm, ids.slice(1, t, t + 1), &caches));
  return at::cat(steps, 1);
}

// ||a - b|| / ||b|| of each position's logits.
at::Tensor relativeErrors(const at::Tensor& a, const at::Tensor& b) {
  return a.sub(b).norm(2, -1).div(b.norm(2, -1));
}

struct Budget {
  const char* name;
  float bits;
  float meanTolerance;   // mean relative logit error against the exact forward
  float worstTolerance;  // the same for the worst position
};

class CompressedCacheDecode : public testing::TestWithParam<Budget> {};

TEST_P(CompressedCacheDecode, MatchesAttentionOverTheReconstructionAndStaysCloseToTheFullForward) {
  const Budget budget = GetParam();
  const Gemma4TextConfig config = compressibleConfig();
  ASSERT_TRUE(turboQuantViability(config, budget.bits).viable);
  TensorMap weights = randomTextWeights(config, {21, std::nullopt, 64});
  // Query norms of about 1/sqrt(width) give scores of unit spread. At the raw
  // width of random unit-RMS queries and keys every softmax is one-hot, and
  // any rounding of a key flips it.
  for (auto& [key, tensor] : weights) {
    if (key.ends_with("self_attn.q_norm.weight"))
      tensor = tensor.div(std::sqrt(static_cast<float>(tensor.size(0))));
  }
  const Gemma4LanguageModel lm(config, WeightReader(weights, 64).child("language_model"));
  at::Generator generator = at::make_generator<at::CPUGeneratorImpl>(5);
  const at::Tensor ids = at::randint(config.vocabSize, {1, 16}, generator, at::kLong);
  const at::Tensor full = logitsOf(lm, ids, nullptr);

  CacheList caches = lm.makeCache(budget.bits);
  CacheList reference = lm.makeCache(std::nullopt);
  std::vector<const TurboQuantKVCache*> compressed;
  for (std::size_t i = 0; i < caches.size(); ++i) {
    if (const auto* c = dynamic_cast<const TurboQuantKVCache*>(caches[i].get())) {
      compressed.push_back(c);
      reference[i] = std::make_unique<RoundTripKVCache>(budget.bits);
    }
  }
  ASSERT_EQ(compressed.size(), 3u);

  const at::Tensor decoded = decodedStepByStep(lm, ids, caches);
  for (const TurboQuantKVCache* cache : compressed) EXPECT_EQ(cache->offset(), ids.size(1));
  EXPECT_TRUE(compressed[0]->usesFusedPath(at::zeros({1, 8, 1, 256})));

  // Attention on the codes is attention over the reconstructed keys and
  // values. The two runs differ by float rounding (~1e-6) from the first
  // full layer on, which can tip a later key that lies on a code boundary
  // into the next code and move the logits after it by a few per mille; a
  // wrong code, position or head would move them by tens of per cent.
  const at::Tensor roundTrip = relativeErrors(decoded, decodedStepByStep(lm, ids, reference));
  EXPECT_LT(roundTrip.mean().item<float>(), 0.01f) << roundTrip;
  EXPECT_LT(roundTrip.max().item<float>(), 0.05f) << roundTrip;

  // What is left is the codec's own rounding carried through the stack
  // (measured: a mean of 0.12 at 4 bits and 0.17 at 3.5; unrelated logits
  // of this model differ by about 1.4).
  const at::Tensor errors = relativeErrors(decoded, full);
  EXPECT_LT(errors.mean().item<float>(), budget.meanTolerance) << errors;
  EXPECT_LT(errors.max().item<float>(), budget.worstTolerance) << errors;
  EXPECT_GT(errors.min().item<float>(), 1e-3f) << "the codes should not be lossless";
}

INSTANTIATE_TEST_SUITE_P(Budgets, CompressedCacheDecode,
                         testing::Values(Budget{"FourBits", 4.0f, 0.15f, 0.6f},
                                         Budget{"ThreeAndAHalfBits", 3.5f, 0.25f, 0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessary::gemma4
