#include "Gemma4/Training/Differentiable.h"

#include <ATen/ops/empty.h>
#include <ATen/ops/zeros.h>
#include <torch/csrc/autograd/custom_function.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Ops/RoPE.h"

namespace tessary::gemma4 {
namespace {

using torch::autograd::AutogradContext;
using torch::autograd::variable_list;

bool needsGradient(const at::Tensor& t) {
  return t.defined() && t.requires_grad();
}

bool recording() {
  return torch::autograd::GradMode::is_enabled();
}

// y = x · r · w with r = 1 / sqrt(mean(x²) + eps) per row.
struct RmsNormFunction : torch::autograd::Function<RmsNormFunction> {
  // An empty `weight` stands for none (autograd takes no undefined inputs).
  static at::Tensor forward(AutogradContext* ctx, const at::Tensor& x, const at::Tensor& weight, double eps) {
    ctx->save_for_backward({x, weight});
    ctx->saved_data["eps"] = eps;
    return rmsNorm(x, weight.numel() > 0 ? std::optional<at::Tensor>(weight) : std::nullopt, static_cast<float>(eps));
  }

  static variable_list backward(AutogradContext* ctx, variable_list grads) {
    const auto saved = ctx->get_saved_variables();
    const at::Tensor x = saved[0].to(at::kFloat);
    const at::Tensor& weight = saved[1];
    const double eps = ctx->saved_data["eps"].toDouble();
    const at::Tensor g = grads[0].to(at::kFloat);
    const at::Tensor r = x.pow(2).mean(-1, true).add(eps).rsqrt();
    const bool weighted = weight.numel() > 0;
    const at::Tensor u = weighted ? g.mul(weight.to(at::kFloat)) : g;
    const at::Tensor dx = u.mul(r).sub(x.mul(r.pow(3)).mul(u.mul(x).mean(-1, true)));
    at::Tensor dw;
    if (weighted && weight.requires_grad()) {
      dw = g.mul(x).mul(r).reshape({-1, x.size(-1)}).sum(0).to(weight.scalar_type());
    }
    return {dx.to(saved[0].scalar_type()), dw, at::Tensor()};
  }
};

// The rotation is orthogonal: its transpose turns by the opposite angles.
struct RotaryFunction : torch::autograd::Function<RotaryFunction> {
  static at::Tensor forward(AutogradContext* ctx, const at::Tensor& x, bool traditional,
                            std::vector<double> inverseFrequencies, std::int64_t offset, double scale) {
    ctx->saved_data["traditional"] = traditional;
    ctx->saved_data["frequencies"] = inverseFrequencies;
    ctx->saved_data["offset"] = offset;
    ctx->saved_data["scale"] = scale;
    return applyRotary(x, traditional, std::vector<float>(inverseFrequencies.begin(), inverseFrequencies.end()),
                       offset, static_cast<float>(scale));
  }

  static variable_list backward(AutogradContext* ctx, variable_list grads) {
    std::vector<float> backwards;
    for (double f : ctx->saved_data["frequencies"].toDoubleVector()) backwards.push_back(static_cast<float>(-f));
    const at::Tensor dx = applyRotary(grads[0], ctx->saved_data["traditional"].toBool(), backwards,
                                      ctx->saved_data["offset"].toInt(),
                                      static_cast<float>(ctx->saved_data["scale"].toDouble()));
    return {dx, at::Tensor(), at::Tensor(), at::Tensor(), at::Tensor()};
  }
};

// dL/dx = g · W with W dequantised once per backward call.
struct QuantizedMatmulFunction : torch::autograd::Function<QuantizedMatmulFunction> {
  static at::Tensor forward(AutogradContext* ctx, const at::Tensor& x, const at::Tensor& packed,
                            const at::Tensor& scales, const at::Tensor& biases, std::int64_t bits,
                            std::int64_t groupSize) {
    ctx->save_for_backward({packed, scales, biases});
    ctx->saved_data["bits"] = bits;
    ctx->saved_data["groupSize"] = groupSize;
    ctx->saved_data["inputType"] = static_cast<std::int64_t>(x.scalar_type());
    return quantizedMatmul(x, weightOf(packed, scales, biases, bits, groupSize));
  }

  static variable_list backward(AutogradContext* ctx, variable_list grads) {
    const auto saved = ctx->get_saved_variables();
    const QuantizedTensor w = weightOf(saved[0], saved[1], saved[2], ctx->saved_data["bits"].toInt(),
                                       ctx->saved_data["groupSize"].toInt());
    const auto inputType = static_cast<at::ScalarType>(ctx->saved_data["inputType"].toInt());
    const at::Tensor dx = grads[0].to(at::kFloat).matmul(dequantize(w)).to(inputType);
    return {dx, at::Tensor(), at::Tensor(), at::Tensor(), at::Tensor(), at::Tensor()};
  }

  static QuantizedTensor weightOf(const at::Tensor& packed, const at::Tensor& scales, const at::Tensor& biases,
                                  std::int64_t bits, std::int64_t groupSize) {
    QuantizedTensor w;
    w.packed = packed;
    w.scales = scales;
    w.biases = biases;
    w.bits = static_cast<int>(bits);
    w.groupSize = static_cast<int>(groupSize);
    return w;
  }
};

// Gathers rows; the backward adds each output row's gradient to its row.
struct LookupFunction : torch::autograd::Function<LookupFunction> {
  static at::Tensor forward(AutogradContext* ctx, const at::Tensor& table, const at::Tensor& ids) {
    ctx->save_for_backward({ids});
    ctx->saved_data["rows"] = table.size(0);
    ctx->saved_data["type"] = static_cast<std::int64_t>(table.scalar_type());
    return gatherRows(table, ids);
  }

  static at::Tensor gatherRows(const at::Tensor& table, const at::Tensor& ids) {
    std::vector<std::int64_t> shape = ids.sizes().vec();
    shape.push_back(table.size(1));
    return table.index_select(0, ids.reshape({-1})).reshape(shape);
  }

  static variable_list backward(AutogradContext* ctx, variable_list grads) {
    const at::Tensor ids = ctx->get_saved_variables()[0].reshape({-1});
    const auto type = static_cast<at::ScalarType>(ctx->saved_data["type"].toInt());
    const at::Tensor g = grads[0].reshape({ids.numel(), -1}).to(type);
    at::Tensor dTable = at::zeros({ctx->saved_data["rows"].toInt(), g.size(1)}, g.options());
    dTable.index_add_(0, ids, g);
    return {dTable, at::Tensor()};
  }
};

}  // namespace

at::Tensor differentiableRmsNorm(const at::Tensor& x, const std::optional<at::Tensor>& weight, float eps) {
  const bool weightGrad = weight && needsGradient(*weight);
  if (!recording() || (!needsGradient(x) && !weightGrad)) return rmsNorm(x, weight, eps);
  if (weight && weight->numel() != x.size(-1)) {
    throw TessaryError::invalidInput("norm weight does not match the input width");
  }
  return RmsNormFunction::apply(x, weight ? *weight : at::empty({0}, at::kFloat), static_cast<double>(eps));
}

at::Tensor differentiableRotary(const at::Tensor& x, bool traditional, const std::vector<float>& inverseFrequencies,
                                std::int64_t offset, float scale) {
  if (!recording() || !needsGradient(x)) return applyRotary(x, traditional, inverseFrequencies, offset, scale);
  return RotaryFunction::apply(x, traditional,
                               std::vector<double>(inverseFrequencies.begin(), inverseFrequencies.end()), offset,
                               static_cast<double>(scale));
}

at::Tensor differentiableQuantizedMatmul(const at::Tensor& x, const QuantizedTensor& weight) {
  if (!recording() || !needsGradient(x)) return quantizedMatmul(x, weight);
  return QuantizedMatmulFunction::apply(x, weight.packed, weight.scales, weight.biases,
                                        static_cast<std::int64_t>(weight.bits),
                                        static_cast<std::int64_t>(weight.groupSize));
}

at::Tensor differentiableLookup(const at::Tensor& table, const at::Tensor& ids) {
  const at::Tensor indices = ids.to(at::kLong).contiguous();
  if (indices.numel() > 0) {
    const auto low = indices.min().item<std::int64_t>();
    const auto high = indices.max().item<std::int64_t>();
    if (low < 0 || high >= table.size(0)) {
      throw TessaryError::invalidInput("token id " + std::to_string(low < 0 ? low : high) +
                                       " is outside the vocabulary of " + std::to_string(table.size(0)));
    }
  }
  if (!recording() || !needsGradient(table)) {
    at::NoGradGuard plain;
    return LookupFunction::gatherRows(table, indices);
  }
  return LookupFunction::apply(table, indices);
}

}  // namespace tessary::gemma4
