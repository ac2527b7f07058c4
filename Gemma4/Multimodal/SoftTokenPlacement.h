// The steps both multimodal models share: scaled token embeddings of a
// prompt, and soft tokens placed at the positions of one placeholder id.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <string_view>

#include "Gemma4/Text/Gemma4TextModel.h"

namespace tessary::gemma4 {

// The token embedding of ids [B, T] times the text model's √hidden, float32.
at::Tensor scaledTokenEmbeddings(const Gemma4TextModel& model, const at::Tensor& ids);

// embeddings [B, T, width]; source [..., width] rows placed in order at the
// positions where ids == tokenId. Throws TessaryError::invalidInput naming
// `what` ("image", "audio", ...) when the number of placeholders differs
// from the number of rows.
at::Tensor placeSoftTokens(const at::Tensor& embeddings, const at::Tensor& ids, std::int64_t tokenId,
                           const at::Tensor& source, std::string_view what);

}  // namespace tessary::gemma4
