#include "LiteRTRuntime/Gemma/TokenSampler.h"

#include <ATen/ops/argmax.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/topk.h>

#include <algorithm>

namespace tessary::litert::gemma {

std::int64_t pickToken(const at::Tensor& logits, const SamplingValues& sampling, std::mt19937_64& random) {
  const at::Tensor row = logits.to(at::kFloat).reshape({-1});
  if (sampling.temperature <= 0 || sampling.topK == 1) return at::argmax(row).item<std::int64_t>();

  const std::int64_t vocabulary = row.numel();
  const std::int64_t k = sampling.topK <= 0 ? vocabulary : std::min<std::int64_t>(sampling.topK, vocabulary);
  // Sorted likeliest first.
  const auto [values, indices] = at::topk(row, k, -1, true, true);
  const at::Tensor probabilities = at::softmax(values.div(sampling.temperature), -1).contiguous();
  const at::Tensor order = indices.to(at::kLong).contiguous();
  const float* probability = probabilities.data_ptr<float>();
  const std::int64_t* index = order.data_ptr<std::int64_t>();

  // The smallest run of likeliest tokens whose mass reaches top-p.
  const double topP = sampling.topP > 0 && sampling.topP < 1 ? sampling.topP : 1.0;
  double mass = 0;
  std::int64_t kept = 0;
  while (kept < k && (kept == 0 || mass < topP)) mass += probability[kept++];

  std::uniform_real_distribution<double> uniform(0, mass);
  double draw = uniform(random);
  for (std::int64_t i = 0; i < kept; ++i) {
    draw -= probability[i];
    if (draw <= 0) return index[i];
  }
  return index[kept - 1];
}

}  // namespace tessary::litert::gemma
