#include "App/Memory/TurnProbe.h"

#include <algorithm>
#include <cmath>

#include "App/Memory/ContextualEmbedder.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

void ready(ContextualEmbedder& embedder) {
  if (embedder.attemptedLoad()) return;
  ResourceScheduler::shared().withLease(ResourcePhase::retrieval, [&](const auto&) { embedder.loadModel(); });
}

double similarity(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double dot = 0, na = 0, nb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += double(a[i]) * b[i];
    na += double(a[i]) * a[i];
    nb += double(b[i]) * b[i];
  }
  const double d = std::sqrt(na) * std::sqrt(nb);
  return d > 0 ? dot / d : 0;
}

}  // namespace

std::pair<std::string, std::vector<TurnMatch>> cosineProbe(IndexDatabase& index, ContextualEmbedder& embedder,
                                                           const std::string& question, std::size_t k) {
  ready(embedder);
  const auto query = embedder.embed(question);
  if (!query) return {"none", {}};
  const std::string family = query->space == EmbeddingSpace::contextual ? "contextual" : "classic";
  std::vector<TurnMatch> matches;
  for (const auto& turn : index.allTurns()) {
    if (!turn.embedding || !turn.embVersion || embeddingSpaceFamily(turn.embVersion) != family) continue;
    matches.push_back({similarity(query->vector, *turn.embedding), text::graphemePrefix(turn.contextText, 66)});
  }
  std::stable_sort(matches.begin(), matches.end(), [](const TurnMatch& a, const TurnMatch& b) { return a.sim > b.sim; });
  if (matches.size() > k) matches.resize(k);
  return {std::string(label(query->space)), std::move(matches)};
}

std::pair<std::size_t, std::string> reembedTurns(IndexDatabase& index, ContextualEmbedder& embedder,
                                                 const std::function<void(std::size_t, std::size_t)>& progress) {
  ready(embedder);
  const std::string runLabel = embedder.usingContextual() ? "contextual" : "classic";
  const auto turns = index.allTurns();
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const auto& turn = turns[i];
    if (const auto e = embedder.embed(text::graphemePrefix(turn.contextText, 1000)))
      index.updateTurnEmbedding(turn.id, e->vector, std::string(label(e->space)), turn.contextText);
    if ((i + 1) % 100 == 0 && progress) progress(i + 1, turns.size());
  }
  return {turns.size(), runLabel};
}

}  // namespace tessary::memory
