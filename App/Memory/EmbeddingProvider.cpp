#include "App/Memory/EmbeddingProvider.h"

#include <mutex>

#include "App/Memory/ContextualEmbedder.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"

namespace tessary::memory {
namespace {

std::optional<LabelledVector> labelled(std::optional<Embedding> embedding) {
  if (!embedding) return std::nullopt;
  return LabelledVector{std::move(embedding->vector), std::string(label(embedding->space))};
}

std::mutex& currentMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<EmbeddingProvider>& current() {
  static std::shared_ptr<EmbeddingProvider> provider = std::make_shared<ContextualProvider>();
  return provider;
}

}  // namespace

ContextualProvider::ContextualProvider(ContextualEmbedder* embedder)
    : embedder_(embedder ? *embedder : ContextualEmbedder::shared()) {}

void ContextualProvider::prepare() {
  if (embedder_.attemptedLoad()) return;
  ResourceScheduler::shared().withLease(ResourcePhase::retrieval, [&](const auto&) { embedder_.loadModel(); });
}

std::optional<LabelledVector> ContextualProvider::embedDocument(std::string_view text) {
  return labelled(embedder_.embed(text));
}

std::optional<LabelledVector> ContextualProvider::embedQuery(std::string_view text) {
  return labelled(embedder_.embed(text));
}

void ContextualProvider::release() { embedder_.unload(); }

std::shared_ptr<EmbeddingProvider> currentEmbeddingProvider() {
  std::lock_guard lock(currentMutex());
  return current();
}

void setCurrentEmbeddingProvider(std::shared_ptr<EmbeddingProvider> provider) {
  std::lock_guard lock(currentMutex());
  current() = std::move(provider);
}

}  // namespace tessary::memory
