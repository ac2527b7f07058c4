// Picks the next token from a position's logits with a session's sampling:
// greedy at temperature 0 (or top-k 1), else temperature-scaled sampling
// within the top-k likeliest tokens and their top-p nucleus, from the
// session's own seeded generator.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <random>

namespace tessary::litert::gemma {

struct SamplingValues {
  std::int32_t topK = 1;
  float topP = 1;
  float temperature = 0;
  std::int32_t seed = 0;
};

// `logits` is one position's [vocabulary] row.
std::int64_t pickToken(const at::Tensor& logits, const SamplingValues& sampling, std::mt19937_64& random);

}  // namespace tessary::litert::gemma
