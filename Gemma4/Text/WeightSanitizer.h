// Turns the flat key -> tensor table of a Gemma 4 checkpoint (either the
// "model."-prefixed layout or the runtime's own) into the table the model's
// modules load: unused tensors dropped, prefixes rewritten, convolution axes
// reordered, fused expert tensors split.
#pragma once

#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

struct WeightSanitizer {
  WeightSanitizer() = delete;

  // At least one key starts with "model.".
  static bool isGoogleFormat(const TensorMap& weights);

  // Throws TessaryError::invalidInput for a fused expert tensor with fewer
  // than two axes, which cannot be split.
  static TensorMap sanitize(const TensorMap& weights, bool hasVision, bool hasAudio, bool useClippedLinears);
};

}  // namespace tessary::gemma4
