// A tiny assistant drafter configuration for tests: two layers (sliding,
// then full attention), hidden 24, over a backbone of 32 and a vocabulary
// of 64. `globalHeadDim` widens the full layer's heads to match a target's.
#pragma once

#include <cstdint>

#include "Gemma4/Config/Gemma4AssistantConfig.h"

namespace tessary::gemma4::testing {

inline Gemma4AssistantConfig tinyDrafterConfig(bool ordered, bool tied, std::int64_t globalHeadDim = 0) {
  Gemma4AssistantConfig c;
  c.modelType = "gemma4_assistant";
  auto& t = c.textConfig;
  t.modelType = "gemma4_text";
  t.hiddenSize = 24;
  t.numHiddenLayers = 2;
  t.intermediateSize = 48;
  t.numAttentionHeads = 2;
  t.headDim = 16;
  t.globalHeadDim = globalHeadDim;
  t.numKeyValueHeads = 1;
  t.vocabSize = 64;
  t.hiddenSizePerLayerInput = 0;
  t.slidingWindow = 8;
  t.slidingWindowPattern = 2;
  c.backboneHiddenSize = 32;
  c.numCentroids = ordered ? 8 : 0;
  c.centroidIntermediateTopK = ordered ? 2 : 0;
  c.useOrderedEmbeddings = ordered;
  c.tieWordEmbeddings = tied;
  return c;
}

}  // namespace tessary::gemma4::testing
