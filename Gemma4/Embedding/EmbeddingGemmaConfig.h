// The shape of an EmbeddingGemma encoder, read from its "config.json": a
// Gemma 3 text stack run bidirectionally, local layers seeing a window of
// neighbours on both sides and global layers the whole text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

struct EmbeddingGemmaConfig {
  std::int64_t hiddenSize = 768;
  std::int64_t intermediateSize = 1152;
  std::int64_t numHiddenLayers = 24;
  std::int64_t numAttentionHeads = 3;
  std::int64_t numKeyValueHeads = 1;
  std::int64_t headDim = 256;
  std::int64_t vocabSize = 262144;
  std::int64_t maxPositionEmbeddings = 2048;
  std::int64_t slidingWindow = 512;
  double queryPreAttnScalar = 256;
  double rmsNormEps = 1e-6;
  double ropeTheta = 1'000'000;        // global layers
  double ropeLocalBaseFreq = 10'000;   // local layers
  std::vector<bool> slidingLayers;     // one per layer
  std::optional<int> quantizationGroupSize;

  // Throws TessaryError::invalidInput for malformed JSON or an impossible shape.
  static EmbeddingGemmaConfig fromJSON(std::string_view text);

  // Keys more than this far apart (either side) never meet in a local layer.
  std::int64_t localReach() const { return slidingWindow / 2; }
};

}  // namespace tessary::gemma4
