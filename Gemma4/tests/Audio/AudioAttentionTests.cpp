#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/exp.h>
#include <ATen/ops/isfinite.h>
#include <ATen/ops/log1p.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/tanh.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gemma4/Audio/AudioAttention.h"
#include "Gemma4/Audio/AudioEncoder.h"
#include "Gemma4/Audio/RandomAudioWeights.h"

namespace tessary::gemma4 {
namespace {

using namespace audio_blocks;

TEST(AudioBlocks, BlocksContextsAndTheWindowMask) {
  // Frame t of item b holds 100 b + t + 1, so zero marks padding.
  const at::Tensor a =
      (at::arange(10, at::kFloat).add(1).unsqueeze(0) + at::tensor({0.0f, 100.0f}).unsqueeze(1))
          .unsqueeze(-1)
          .repeat({1, 1, 3});  // [2, 10, 3]
  const at::Tensor blocks = convertToBlock(a, 4);
  ASSERT_EQ(blocks.sizes(), (std::vector<std::int64_t>{2, 3, 4, 3}));
  EXPECT_EQ(blocks[1][1][2][0].item<float>(), 107.0f);
  EXPECT_EQ(blocks[0][2][2][1].item<float>(), 0.0f);  // frame 10: padding

  const std::int64_t w = 4, p = 3, f = 1, c = w + p + f;
  const at::Tensor context = extractBlockContext(a, w, p, f);
  ASSERT_EQ(context.sizes(), (std::vector<std::int64_t>{2, 3, c, 3}));
  for (std::int64_t u = 0; u < 3; ++u) {
    for (std::int64_t k = 0; k < c; ++k) {
      const std::int64_t frame = u * w - p + k;
      const float expected = frame < 0 || frame >= 10 ? 0.0f : 100.0f + static_cast<float>(frame + 1);
      EXPECT_EQ(context[1][u][k][2].item<float>(), expected) << u << "," << k;
    }
  }
  const at::Tensor validity = extractBlockContext(at::ones({1, 5, 1}, at::kBool), w, p, f);
  EXPECT_EQ(validity.scalar_type(), at::kBool);
  EXPECT_FALSE(validity[0][0][0][0].item<bool>());
  EXPECT_TRUE(validity[0][0][3][0].item<bool>());

  const at::Tensor mask = makeCausalValidMask(w, p, f);
  ASSERT_EQ(mask.sizes(), (std::vector<std::int64_t>{w, c}));
  for (std::int64_t i = 0; i < w; ++i)
    for (std::int64_t k = 0; k < c; ++k) EXPECT_EQ(mask[i][k].item<bool>(), i <= k && k <= i + p + f);
}

TEST(AudioBlocks, RelativeShiftMovesEachRowByItsQueryIndex) {
  struct Case {
    std::int64_t w, l, c;
  };
  for (const Case& s : {Case{4, 4, 8}, Case{3, 1, 3}, Case{5, 3, 7}}) {
    const at::Tensor g = at::arange(2 * 1 * 2 * s.w * s.l, at::kFloat).add(1).reshape({2, 1, 2, s.w, s.l});
    const at::Tensor out = relativeShift(g, s.c);
    ASSERT_EQ(out.sizes(), (std::vector<std::int64_t>{2, 1, 2, s.w, s.c}));
    for (std::int64_t w = 0; w < s.w; ++w) {
      for (std::int64_t k = 0; k < s.c; ++k) {
        const std::int64_t d = k - w;
        const float expected = d >= 0 && d < s.l ? g[1][0][1][w][d].item<float>() : 0.0f;
        EXPECT_EQ(out[1][0][1][w][k].item<float>(), expected) << s.w << " " << w << "," << k;
      }
    }
  }
}

struct AttentionSetup {
  Gemma4AudioConfig config;
  TensorMap weights;
  std::string prefix = "audio_tower.layers.0.self_attn";
};

AttentionSetup tinySetup(std::int64_t right, std::optional<float> clip) {
  AttentionSetup s;
  s.config.hiddenSize = 16;
  s.config.numAttentionHeads = 2;
  s.config.numHiddenLayers = 1;
  s.config.attentionChunkSize = 4;
  s.config.attentionContextLeft = 4;  // P = 3
  s.config.attentionContextRight = right;
  s.config.attentionLogitCap = 5.0f;
  s.config.subsamplingConvChannels = {4, 2};
  s.config.convKernelSize = 3;
  s.config.outputProjDims = std::nullopt;
  s.weights = randomAudioWeights(s.config, {.seed = 5, .clipBound = clip});
  return s;
}

// Attention written out frame by frame over the whole sequence.
at::Tensor reference(const AttentionSetup& s, const at::Tensor& x, const at::Tensor& mask,
                     std::vector<bool>* hasKey) {
  const auto& W = s.weights;
  const auto key = [&](const std::string& k) { return W.at(s.prefix + "." + k); };
  const float bound = W.count(s.prefix + ".q_proj.input_min") ? key("q_proj.input_max").item<float>() : 1e30f;
  const auto proj = [&](const std::string& name, const at::Tensor& in) {
    return at::matmul(in.clamp(-bound, bound), key(name + ".linear.weight").t()).clamp(-bound, bound);
  };
  const std::int64_t b = x.size(0), t = x.size(1), n = 2, h = 8;
  const std::int64_t p = s.config.maxPastHorizon(), f = s.config.attentionContextRight;
  const float cap = s.config.attentionLogitCap;
  const at::Tensor softplus = at::log1p(at::exp(key("per_dim_scale")));
  const at::Tensor q =
      proj("q_proj", x).reshape({b, t, n, h}) * softplus * (1.0f / std::sqrt(8.0f) / std::log(2.0f));
  const at::Tensor k =
      proj("k_proj", x).reshape({b, t, n, h}) * (std::log1p(std::exp(1.0f)) / std::log(2.0f));
  const at::Tensor v = proj("v_proj", x).reshape({b, t, n, h});
  const at::Tensor pe = AudioRelPositionalEncoding(s.config)();
  const at::Tensor relK = at::matmul(pe, key("relative_k_proj.weight").t()).reshape({p + 1, n, h});
  at::Tensor out = at::zeros({b, t, n, h});
  hasKey->assign(static_cast<std::size_t>(b * t), false);
  for (std::int64_t bi = 0; bi < b; ++bi) {
    for (std::int64_t i = 0; i < t; ++i) {
      std::vector<std::int64_t> keys;
      for (std::int64_t j = std::max<std::int64_t>(0, i - p); j <= std::min(t - 1, i + f); ++j)
        if (!mask[bi][j].item<bool>()) keys.push_back(j);
      (*hasKey)[static_cast<std::size_t>(bi * t + i)] = !keys.empty();
      if (keys.empty()) continue;
      for (std::int64_t hd = 0; hd < n; ++hd) {
        const at::Tensor qi = q[bi][i][hd];
        std::vector<at::Tensor> logits;
        for (std::int64_t j : keys) {
          at::Tensor l = qi.dot(k[bi][j][hd]);
          if (j <= i) l = l + qi.dot(relK[p - (i - j)][hd]);
          logits.push_back(at::tanh(l / cap) * cap);
        }
        const at::Tensor weights = at::softmax(at::stack(logits), 0);
        for (std::size_t idx = 0; idx < keys.size(); ++idx)
          out[bi][i][hd] += weights[static_cast<std::int64_t>(idx)] * v[bi][keys[idx]][hd];
      }
    }
  }
  return proj("post", out.reshape({b, t, n * h}));
}

TEST(AudioAttention, ChunkedWindowsEqualFrameByFrameAttention) {
  struct Case {
    std::int64_t right;
    std::optional<float> clip;
    std::int64_t frames;
  };
  for (const Case& c : {Case{0, std::nullopt, 11}, Case{1, 0.8f, 11}, Case{0, std::nullopt, 3}}) {
    SCOPED_TRACE(testing::Message() << "right " << c.right << " frames " << c.frames);
    const AttentionSetup s = tinySetup(c.right, c.clip);
    const WeightReader reader(s.weights, 64);
    const AudioAttention attention(s.config, reader.child(s.prefix));
    EXPECT_EQ(attention.contextSize(), 4 + 3 + c.right);

    at::manual_seed(11);
    const at::Tensor x = at::randn({2, c.frames, 16});
    at::Tensor mask = at::zeros({2, c.frames}, at::kBool);
    mask[1]
        .narrow(0, std::max<std::int64_t>(c.frames - 4, 1), std::min<std::int64_t>(4, c.frames - 1))
        .fill_(true);
    mask[1][0] = true;
    const at::Tensor cvm = makeCausalValidMask(4, 3, c.right);
    const at::Tensor got = attention(x, mask, cvm, AudioRelPositionalEncoding(s.config)());
    ASSERT_EQ(got.sizes(), x.sizes());
    EXPECT_TRUE(at::isfinite(got).all().item<bool>());

    std::vector<bool> hasKey;
    const at::Tensor expected = reference(s, x, mask, &hasKey);
    for (std::int64_t b = 0; b < 2; ++b) {
      for (std::int64_t t = 0; t < c.frames; ++t) {
        if (!hasKey[static_cast<std::size_t>(b * c.frames + t)]) continue;
        EXPECT_TRUE(at::allclose(got[b][t], expected[b][t], 1e-4, 1e-4)) << b << "," << t;
      }
    }
  }
}

TEST(AudioAttention, ScalesAndAQueryWithNoValidKey) {
  Gemma4AudioConfig released = Gemma4AudioConfig::defaults();
  const AttentionSetup s = tinySetup(0, std::nullopt);
  TensorMap zeroScale = s.weights;
  zeroScale[s.prefix + ".per_dim_scale"] = at::zeros({8});
  const WeightReader reader(zeroScale, 64);
  const AudioAttention attention(s.config, reader.child(s.prefix));
  // At zero per-dimension scale the effective query scale is headDim^-0.5.
  EXPECT_NEAR(attention.qScale() * 0.6931472f, 1.0f / std::sqrt(8.0f), 1e-6);
  EXPECT_EQ(released.maxPastHorizon(), 12);
  EXPECT_EQ(released.contextSize(), 24);

  // Every frame padding: uniform weights over invalid logits, never NaN.
  const at::Tensor x = at::randn({1, 6, 16});
  const at::Tensor out = attention(x, at::ones({1, 6}, at::kBool), makeCausalValidMask(4, 3, 0),
                                   AudioRelPositionalEncoding(s.config)());
  EXPECT_TRUE(at::isfinite(out).all().item<bool>());
}

}  // namespace
}  // namespace tessary::gemma4
