#include "App/Memory/ProviderSelection.h"

#include <cmath>
#include <mutex>

#include "App/Memory/ContextualEmbedder.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"

namespace tessary::memory {
namespace {

// The one loaded evaluation encoder; one load or text at a time.
struct GemmaEmbeddingModel {
  std::mutex mutex;
  std::unique_ptr<ContextualModel> loaded;
};

GemmaEmbeddingModel& sharedGemmaModel() {
  static GemmaEmbeddingModel model;
  return model;
}

// Divided by its Euclidean length; a zero vector unchanged.
std::vector<float> unitLength(std::vector<float> vector) {
  double squares = 0;
  for (float x : vector) squares += double(x) * x;
  if (squares <= 0) return vector;
  const double length = std::sqrt(squares);
  for (auto& x : vector) x = static_cast<float>(x / length);
  return vector;
}

}  // namespace

std::string GemmaEmbeddingProvider::id() const {
  return "gemma-300m-" + (outputDimensions_ ? std::to_string(*outputDimensions_) : std::string("full"));
}

std::string GemmaEmbeddingProvider::label() const {
  return "EmbeddingGemma 300M 4-bit (" +
         (outputDimensions_ ? std::to_string(*outputDimensions_) + "-d MRL" : std::string("native")) +
         ", evaluation only)";
}

void GemmaEmbeddingProvider::prepare() {
  GemmaEmbeddingModel& model = sharedGemmaModel();
  {
    std::lock_guard lock(model.mutex);
    if (model.loaded) return;
  }
  ResourceScheduler::shared().withLease(ResourcePhase::retrieval, [&](const auto&) {
    {
      std::lock_guard lock(model.mutex);
      if (model.loaded) return;
      const ContextualModelLoader loader = ContextualEmbedder::installedLoader();
      model.loaded = loader ? loader() : nullptr;
      if (!model.loaded)
        throw TessaryError::notFound("The EmbeddingGemma encoder is not installed. Download it from the models screen.");
    }
    ResourceScheduler::shared().noteLoaded(ResourceRole::embedding);
  });
}

void GemmaEmbeddingProvider::release() {
  GemmaEmbeddingModel& model = sharedGemmaModel();
  std::lock_guard lock(model.mutex);
  model.loaded.reset();
}

std::optional<LabelledVector> GemmaEmbeddingProvider::embed(const std::string& prefixed) {
  const std::string text = text::trimmingWhitespaceAndNewlines(prefixed);
  if (text.empty()) return std::nullopt;
  prepare();
  GemmaEmbeddingModel& model = sharedGemmaModel();
  std::vector<std::vector<double>> tokens;
  std::size_t width = 0;
  {
    std::lock_guard lock(model.mutex);
    if (!model.loaded) throw TessaryError::notFound("The EmbeddingGemma encoder was released.");
    tokens = model.loaded->tokenVectors(text);
    width = model.loaded->dimension();
  }
  auto pooled = meanPooled(tokens, width);
  if (!pooled) return std::nullopt;
  // Of length 1, as the model's own pooling leaves it.
  return LabelledVector{truncated(unitLength(std::move(*pooled)), outputDimensions_), id()};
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
  return unitLength(std::move(vector));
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
