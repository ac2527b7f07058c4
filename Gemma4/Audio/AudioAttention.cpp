#include "Gemma4/Audio/AudioAttention.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/constant_pad_nd.h>
#include <ATen/ops/full_like.h>
#include <ATen/ops/logaddexp.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/tanh.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros_like.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace audio_blocks {
namespace {

// Zero-pads axis 1 of a [B, T, ...] tensor by `before` and `after` frames.
at::Tensor padTime(const at::Tensor& a, std::int64_t before, std::int64_t after) {
  // constant_pad_nd lists (before, after) pairs from the last axis backwards.
  std::vector<std::int64_t> pads(static_cast<std::size_t>(2 * (a.dim() - 1)), 0);
  pads[pads.size() - 2] = before;
  pads[pads.size() - 1] = after;
  return at::constant_pad_nd(a, pads, 0);
}

std::vector<std::int64_t> withTime(const at::Tensor& a, std::vector<std::int64_t> leading) {
  for (std::int64_t d = 2; d < a.dim(); ++d) leading.push_back(a.size(d));
  return leading;
}

}  // namespace

at::Tensor convertToBlock(const at::Tensor& a, std::int64_t chunkSize) {
  const std::int64_t b = a.size(0);
  const std::int64_t t = a.size(1);
  const std::int64_t blocks = (t + chunkSize - 1) / chunkSize;
  return padTime(a, 0, blocks * chunkSize - t).reshape(withTime(a, {b, blocks, chunkSize}));
}

at::Tensor extractBlockContext(const at::Tensor& a, std::int64_t chunkSize, std::int64_t maxPast,
                               std::int64_t maxFuture) {
  const std::int64_t b = a.size(0);
  const std::int64_t context = chunkSize + maxPast + maxFuture;
  const at::Tensor padded = padTime(a, maxPast, maxFuture + chunkSize - 1);
  const std::int64_t windows = (padded.size(1) - context) / chunkSize + 1;  // == ceil(T / W)
  const at::Tensor starts = at::arange(windows, at::kLong).mul(chunkSize).unsqueeze(1);
  const at::Tensor index = (starts + at::arange(context, at::kLong).unsqueeze(0)).reshape({-1});
  return padded.index_select(1, index).reshape(withTime(a, {b, windows, context}));
}

at::Tensor relativeShift(const at::Tensor& g, std::int64_t contextSize) {
  const std::int64_t b = g.size(0);
  const std::int64_t n = g.size(1);
  const std::int64_t u = g.size(2);
  const std::int64_t w = g.size(3);
  const std::int64_t l = g.size(4);
  const at::Tensor padded = at::constant_pad_nd(g, {0, contextSize + 1 - l}, 0);
  return padded.reshape({b, n, u, w * (contextSize + 1)})
      .narrow(3, 0, w * contextSize)
      .reshape({b, n, u, w, contextSize});
}

at::Tensor makeCausalValidMask(std::int64_t chunkSize, std::int64_t maxPast, std::int64_t maxFuture) {
  const std::int64_t context = chunkSize + maxPast + maxFuture;
  const at::Tensor w = at::arange(chunkSize, at::kLong).unsqueeze(1);
  const at::Tensor c = at::arange(context, at::kLong).unsqueeze(0);
  return (c >= w).logical_and(c <= w + maxPast + maxFuture);
}

}  // namespace audio_blocks

namespace {

const Gemma4AudioConfig& checked(const Gemma4AudioConfig& config) {
  if (config.numAttentionHeads < 1 || config.hiddenSize % config.numAttentionHeads != 0) {
    throw TessaryError::unsupported("audio hidden size " + std::to_string(config.hiddenSize) +
                                    " does not split into " + std::to_string(config.numAttentionHeads) +
                                    " attention heads");
  }
  if (config.attentionChunkSize < 1 || config.attentionContextRight < 0) {
    throw TessaryError::unsupported(
        "audio attention needs a positive chunk size and a non-negative right context");
  }
  return config;
}

}  // namespace

using namespace audio_blocks;

AudioAttention::AudioAttention(const Gemma4AudioConfig& config, const WeightReader& weights)
    : numHeads_(checked(config).numAttentionHeads),
      hiddenSize_(config.hiddenSize),
      headDim_(config.hiddenSize / config.numAttentionHeads),
      chunkSize_(config.attentionChunkSize),
      maxFutureHorizon_(config.attentionContextRight),
      maxPastHorizon_(config.maxPastHorizon()),
      contextSize_(chunkSize_ + maxPastHorizon_ + maxFutureHorizon_),
      invalidLogitsValue_(config.attentionInvalidLogitsValue),
      softcap_(config.attentionLogitCap),
      qScale_(std::pow(static_cast<float>(headDim_), -0.5f) / 0.6931472f),
      // These projections always clip, whatever the configuration says.
      qProj_(ClippableLinear::load(weights.child("q_proj"), false, true)),
      kProj_(ClippableLinear::load(weights.child("k_proj"), false, true)),
      vProj_(ClippableLinear::load(weights.child("v_proj"), false, true)),
      post_(ClippableLinear::load(weights.child("post"), false, true)),
      relativeKProj_(weights.linear("relative_k_proj")),
      perDimScale_(weights.tensor("per_dim_scale").to(at::kFloat).contiguous()) {
  if (perDimScale_.numel() != headDim_) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".per_dim_scale\" must hold " +
                                     std::to_string(headDim_) + " values");
  }
}

at::Tensor AudioAttention::operator()(const at::Tensor& x, const at::Tensor& mask,
                                      const at::Tensor& causalValidMask,
                                      const at::Tensor& positionEmbeddings) const {
  const std::int64_t b = x.size(0);
  const std::int64_t t = x.size(1);
  const std::int64_t n = numHeads_;
  const std::int64_t h = headDim_;
  const std::int64_t w = chunkSize_;
  const std::int64_t p = maxPastHorizon_;
  const std::int64_t c = contextSize_;

  // softplus(s) as log(e^s + e^0); at s = 0 the query scale is headDim^-0.5.
  const at::Tensor perDim = at::logaddexp(perDimScale_, at::zeros_like(perDimScale_)).mul(qScale_);
  const at::Tensor q = qProj_(x).reshape({b, t, n, h}) * perDim;
  const at::Tensor k = kProj_(x).reshape({b, t, n, h}).mul(kScale);
  const at::Tensor v = vProj_(x).reshape({b, t, n, h});

  const at::Tensor qb = convertToBlock(q, w).permute({0, 3, 1, 2, 4});  // [B, N, U, W, H]
  const std::int64_t u = qb.size(2);
  const at::Tensor kc = extractBlockContext(k, w, p, maxFutureHorizon_);  // [B, U, C, N, H]
  const at::Tensor vc = extractBlockContext(v, w, p, maxFutureHorizon_);

  const at::Tensor content = at::matmul(qb, kc.permute({0, 3, 1, 4, 2}));  // [B, N, U, W, C]

  // Row f of the position embeddings is a key P - f frames before the query.
  const at::Tensor s =
      relativeKProj_(positionEmbeddings.to(at::kFloat)).reshape({p + 1, n, h}).permute({1, 2, 0});
  const at::Tensor qf = qb.reshape({b, n, u * w, h});
  const at::Tensor position = relativeShift(at::matmul(qf, s.unsqueeze(0)).reshape({b, n, u, w, p + 1}), c);

  at::Tensor logits = at::tanh((content + position).div(softcap_)).mul(softcap_);
  const at::Tensor invalid = at::full_like(logits, invalidLogitsValue_);
  logits = at::where(causalValidMask.to(at::kBool).reshape({1, 1, 1, w, c}), logits, invalid);
  // Padding frames, and frames outside the sequence, are never attended.
  const at::Tensor valid =
      extractBlockContext(mask.to(at::kBool).logical_not().unsqueeze(-1), w, p, maxFutureHorizon_)
          .squeeze(-1)
          .reshape({b, 1, u, 1, c});
  logits = at::where(valid, logits, invalid);

  const at::Tensor probabilities = at::softmax(logits, -1);
  const at::Tensor o = at::matmul(probabilities, vc.permute({0, 3, 1, 2, 4}))  // [B, N, U, W, H]
                           .permute({0, 2, 3, 1, 4})
                           .reshape({b, u * w, n, h})
                           .narrow(1, 0, t)
                           .reshape({b, t, n * h});
  return post_(o);
}

}  // namespace tessary::gemma4
