#include "App/Memory/ContextualEmbedder.h"

#include <exception>

#include "App/Memory/HashedNgramEmbedder.h"
#include "Core/Log/Log.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Text/Text.h"

namespace tessary::memory {
namespace {

std::mutex& sharedLoaderMutex() {
  static std::mutex m;
  return m;
}

ContextualModelLoader& sharedLoader() {
  static ContextualModelLoader loader;
  return loader;
}

}  // namespace

std::optional<std::vector<float>> meanPooled(const std::vector<std::vector<double>>& tokens, std::size_t dimension) {
  if (tokens.empty()) return std::nullopt;
  std::vector<double> sums(dimension, 0.0);
  for (const auto& token : tokens)
    for (std::size_t k = 0; k < std::min(token.size(), dimension); ++k) sums[k] += token[k];
  std::vector<float> mean(dimension);
  for (std::size_t k = 0; k < dimension; ++k) mean[k] = static_cast<float>(sums[k] / static_cast<double>(tokens.size()));
  return mean;
}

ContextualEmbedder::ContextualEmbedder(ContextualModelLoader loader) : loader_(std::move(loader)) {}

ContextualEmbedder& ContextualEmbedder::shared() {
  static ContextualEmbedder embedder([]() -> std::unique_ptr<ContextualModel> {
    ContextualModelLoader loader;
    {
      std::lock_guard lock(sharedLoaderMutex());
      loader = sharedLoader();
    }
    return loader ? loader() : nullptr;
  });
  return embedder;
}

void ContextualEmbedder::setSharedLoader(ContextualModelLoader loader) {
  std::lock_guard lock(sharedLoaderMutex());
  sharedLoader() = std::move(loader);
}

ContextualModelLoader ContextualEmbedder::installedLoader() {
  std::lock_guard lock(sharedLoaderMutex());
  return sharedLoader();
}

void ContextualEmbedder::loadModel() {
  {
    std::lock_guard lock(mutex_);
    if (attemptedLoad_) return;
    attemptedLoad_ = true;
    std::unique_ptr<ContextualModel> model;
    try {
      model = loader_ ? loader_() : nullptr;
    } catch (const std::exception& e) {
      log::line(std::string("[Embedder] contextual load failed (") + e.what() + ") \u2192 classic fallback");
      return;
    }
    if (!model) {
      log::line("[Embedder] EmbeddingGemma encoder unavailable \u2192 classic fallback");
      return;
    }
    model_ = std::move(model);
    usingContextual_ = true;
    log::line("[Embedder] EmbeddingGemma encoder loaded (dim " + std::to_string(model_->dimension()) +
              ") \u2014 contextual embeddings ON");
  }
  // Outside the embedder's lock: an eviction unloads through it.
  ResourceScheduler::shared().noteLoaded(ResourceRole::embedding);
}

std::optional<Embedding> ContextualEmbedder::embed(std::string_view text) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (auto vector = contextualVectorLocked(trimmed)) return Embedding{std::move(*vector), EmbeddingSpace::contextual};
  auto classic = hashedNgramEmbedding(trimmed);
  if (!classic) return std::nullopt;
  return Embedding{std::move(*classic), model_ ? EmbeddingSpace::classicFallback : EmbeddingSpace::classicUnknown};
}

std::optional<std::vector<float>> ContextualEmbedder::contextualVector(std::string_view text) {
  std::lock_guard lock(mutex_);
  return contextualVectorLocked(text);
}

std::optional<std::vector<float>> ContextualEmbedder::contextualVectorLocked(std::string_view text) {
  if (!model_) return std::nullopt;
  std::vector<std::vector<double>> tokens;
  try {
    tokens = model_->tokenVectors(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return meanPooled(tokens, model_->dimension());
}

void ContextualEmbedder::unload() {
  std::lock_guard lock(mutex_);
  if (!model_) return;
  model_.reset();
  attemptedLoad_ = false;
  usingContextual_ = false;
}

bool ContextualEmbedder::attemptedLoad() const {
  std::lock_guard lock(mutex_);
  return attemptedLoad_;
}

bool ContextualEmbedder::usingContextual() const {
  std::lock_guard lock(mutex_);
  return usingContextual_;
}

}  // namespace tessary::memory
