#include "Gemma4/Multimodal/MaskedScatter.h"

#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

at::Tensor maskedScatter(const at::Tensor& input, const at::Tensor& mask, const at::Tensor& source) {
  if (mask.sizes() != input.sizes())
    throw TessaryError::invalidInput("the scatter mask must match its input's shape");
  const at::Tensor marked = mask.to(at::kBool);
  const std::int64_t count = marked.sum().item<std::int64_t>();
  if (count > 0 && source.numel() == 0) {
    throw TessaryError::invalidInput("no values to place at " + std::to_string(count) + " marked positions");
  }
  if (count != source.numel()) {
    throw TessaryError::invalidInput(std::to_string(count) + " marked positions for " +
                                     std::to_string(source.numel()) + " values to place");
  }
  if (count == 0) return input;
  return input.masked_scatter(marked, source.reshape({-1}).to(input.scalar_type()));
}

}  // namespace tessary::gemma4
