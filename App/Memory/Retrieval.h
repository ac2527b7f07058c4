// Hybrid retrieval: full-text (bm25) and vector (cosine) candidates fused by
// reciprocal rank, then, unless switched off, deepening into the chunks of
// the best-matching whole documents.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Memory/RetrievedChunk.h"
#include "App/Memory/TemporalPlan.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

class EmbeddingProvider;

// What one retrieval saw, for diagnosis.
struct RetrievalTrace {
  std::vector<std::string> ftsIDs;
  std::vector<std::string> cosineIDs;
  std::vector<std::string> docCandidates;
  std::vector<std::string> deepenedIDs;
  std::map<std::string, double> fusedScores;
  std::map<std::string, double> recencyBoost;  // not written by retrieval
};

struct RetrievalRequest {
  std::string query;
  std::size_t limit = 10;
  std::optional<std::set<std::string>> kinds;  // absent: every kind; empty: none
  std::size_t perDocument = 6;
  std::optional<TemporalPlan> plan;  // absent: built from `query` now
  RetrievalTrace* trace = nullptr;
  // Only this document's rows (the chat's per-recording questions).
  std::optional<std::string> document{};
};

// Where retrieval reads: the index and the embedding provider.
struct RetrievalSources {
  IndexDatabase& index;
  EmbeddingProvider& embedder;
  PlanCalendar calendar{};
};

// Never fails: an unreadable index or an unembeddable query gives fewer rows.
std::vector<RetrievedChunk> retrieve(RetrievalSources sources, const RetrievalRequest& request);

// Whether "TESSARY_NO_DEEPENING" is "1"; read once per process.
bool deepeningDisabled();

// Newer document first, then the higher score, then the smaller id.
void orderNewestFirst(std::vector<RetrievedChunk>& chunks);

}  // namespace tessary::memory
