#include "App/Memory/ProviderSelection.h"

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"

namespace tessary::memory {

std::string GemmaEmbeddingProvider::id() const {
  return "gemma-300m-" + (outputDimensions_ ? std::to_string(*outputDimensions_) : std::string("full"));
}

std::string GemmaEmbeddingProvider::label() const {
  return "EmbeddingGemma 300M 4-bit (" +
         (outputDimensions_ ? std::to_string(*outputDimensions_) + "-d MRL" : std::string("native")) +
         ", evaluation only)";
}

void GemmaEmbeddingProvider::prepare() {
  throw TessaryError::unsupported("The EmbeddingGemma encoder is not available in this build of Tessary.");
}

std::optional<LabelledVector> GemmaEmbeddingProvider::embed(const std::string& prefixed) {
  if (text::trimmingWhitespaceAndNewlines(prefixed).empty()) return std::nullopt;
  prepare();
  return std::nullopt;
}

std::optional<LabelledVector> GemmaEmbeddingProvider::embedDocument(std::string_view text) {
  return embed("title: none | text: " + std::string(text));
}

std::optional<LabelledVector> GemmaEmbeddingProvider::embedQuery(std::string_view text) {
  return embed("task: search result | query: " + std::string(text));
}

std::vector<float> GemmaEmbeddingProvider::truncated(std::vector<float> vector, std::optional<std::size_t> d) {
  if (!d || *d >= vector.size()) return vector;
  vector.resize(*d);
  double squares = 0;
  for (float x : vector) squares += double(x) * x;
  if (squares <= 0) return vector;
  const double length = std::sqrt(squares);
  for (auto& x : vector) x = static_cast<float>(x / length);
  return vector;
}

bool embeddingProvider(const std::string& name, std::optional<std::size_t> dimensions, std::ostream& err) {
  std::shared_ptr<EmbeddingProvider> chosen;
  if (name == "contextual" || name == "apple") chosen = std::make_shared<ContextualProvider>();
  else if (name == "gemma" || name == "embeddinggemma" || name == "gemma-300m")
    chosen = std::make_shared<GemmaEmbeddingProvider>(dimensions);
  if (!chosen) {
    err << "\u2717 unknown embedding provider '" << name << "' (known: contextual, gemma)\n";
    return false;
  }
  setCurrentEmbeddingProvider(chosen);
  err << "\u25b8 embedding provider: " << chosen->label() << "\n";
  return true;
}

}  // namespace tessary::memory
