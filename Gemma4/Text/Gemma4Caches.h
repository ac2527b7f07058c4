// Which key-value cache each owning layer of a Gemma 4 text stack gets for
// one generation, including whether the TurboQuant-compressed cache is worth
// its rotation overhead on the full-attention layers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gemma4/Cache/KVCache.h"
#include "Gemma4/Config/Gemma4TextConfig.h"

namespace tessary::gemma4 {

struct TurboQuantViability {
  bool viable = false;
  std::int64_t fullAttnLayers = 0;
  std::int64_t kvHeadDim = 0;
  std::string reason;
};

// Estimates the saving at 16000 tokens over the non-shared full-attention
// layers; viable from 250 MiB over at least three such layers. Fractional
// bits count as their integer part.
TurboQuantViability turboQuantViability(const Gemma4TextConfig& config, float bits);

// One cache per non-shared layer, in layer order: full-attention layers get
// a TurboQuant cache (seed 0, step 256) when `kvBits` is above 0 and the
// estimate says it pays, else a standard cache; other layers a rotating
// cache of the sliding window. An unviable request prints
// "[TurboQuant] Desactive: " and the reason on standard output. Throws
// TessaryError::invalidInput for a layout the stack cannot have.
std::vector<std::unique_ptr<KVCache>> makeCaches(const Gemma4TextConfig& config, std::optional<float> kvBits);

}  // namespace tessary::gemma4
