#include "Gemma4/Multimodal/SoftTokenPlacement.h"

#include <cmath>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/MaskedScatter.h"

namespace tessary::gemma4 {

at::Tensor scaledTokenEmbeddings(const Gemma4TextModel& model, const at::Tensor& ids) {
  const float embedScale = std::sqrt(static_cast<float>(model.config().hiddenSize));
  return model.embedTokens()(ids).to(at::kFloat).mul(embedScale);
}

at::Tensor placeSoftTokens(const at::Tensor& embeddings, const at::Tensor& ids, std::int64_t tokenId,
                           const at::Tensor& source, std::string_view what) {
  const std::int64_t width = embeddings.size(-1);
  if (source.numel() > 0 && (source.dim() < 1 || source.size(-1) != width)) {
    throw TessaryError::invalidInput(std::string(what) + " soft tokens are not " + std::to_string(width) +
                                     " wide");
  }
  const at::Tensor marked = ids.eq(tokenId);
  const std::int64_t placeholders = marked.sum().item<std::int64_t>();
  const std::int64_t softTokens = width == 0 ? 0 : source.numel() / width;
  if (placeholders != softTokens) {
    throw TessaryError::invalidInput("the prompt holds " + std::to_string(placeholders) + " " +
                                     std::string(what) + " placeholders for " + std::to_string(softTokens) +
                                     " " + std::string(what) + " soft tokens");
  }
  return maskedScatter(embeddings, marked.unsqueeze(-1).expand_as(embeddings), source);
}

}  // namespace tessary::gemma4
