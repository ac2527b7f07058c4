// A tiny EmbeddingGemma folder with seeded random weights, for tests and
// benchmarks that need a real encoder without a download.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Gemma4/Embedding/EmbeddingGemmaConfig.h"

namespace tessary::gemma4 {

struct RandomEncoderOptions {
  std::uint64_t seed = 0;
  std::int64_t hiddenSize = 32;
  std::int64_t layers = 2;  // local, then global, alternating
  std::int64_t outputWidth = 24;
  std::int64_t slidingWindow = 4;
  std::optional<int> quantizedBits{};  // 4-bit MLX layout with groups of 32 when set
  bool denseInFolders = false;         // sentence-transformers "2_Dense", "3_Dense"
};

// Writes config.json, model.safetensors and tokenizer.json; returns the config.
EmbeddingGemmaConfig writeRandomEmbeddingGemma(const std::filesystem::path& folder, const RandomEncoderOptions& options);

}  // namespace tessary::gemma4
