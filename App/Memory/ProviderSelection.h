// Choosing the embedding provider by name, for the embedding evaluation.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "App/Memory/EmbeddingProvider.h"

namespace tessary::memory {

// The evaluation-only EmbeddingGemma provider: its vectors, optionally cut to
// the first `outputDimensions` values and renormalised, carry the space name
// "gemma-300m-<d|full>". It runs the encoder the contextual embedder's
// loader gives (one shared instance, loaded by `prepare`), on prefixed texts,
// pooled and normalised. Preparing fails while no encoder is installed.
class GemmaEmbeddingProvider final : public EmbeddingProvider {
 public:
  explicit GemmaEmbeddingProvider(std::optional<std::size_t> outputDimensions = std::nullopt)
      : outputDimensions_(outputDimensions) {}
  std::string id() const override;
  std::string label() const override;
  void prepare() override;
  std::optional<LabelledVector> embedDocument(std::string_view text) override;
  std::optional<LabelledVector> embedQuery(std::string_view text) override;
  void release() override;

  // The first `d` values renormalised (a zero vector unchanged); the whole
  // vector when it is not longer than `d`.
  static std::vector<float> truncated(std::vector<float> vector, std::optional<std::size_t> d);

 private:
  std::optional<LabelledVector> embed(const std::string& prefixed);
  std::optional<std::size_t> outputDimensions_;
};

// "contextual" (or "apple") restores the production provider; "gemma",
// "embeddinggemma" and "gemma-300m" pick the evaluation one. Writes one line
// to `err`; false, with nothing changed, for an unknown name.
bool embeddingProvider(const std::string& name, std::optional<std::size_t> dimensions, std::ostream& err);

}  // namespace tessary::memory
