// The fixed orders of the memory engine's lists. Each is a "precedes"
// predicate for a stable sort; identifiers compare bytewise, never as numbers.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "App/Memory/RetrievedChunk.h"
#include "Core/Domain/Segment.h"

namespace tessary::memory {

inline bool fusedChunkPrecedes(const RetrievedChunk& a, const RetrievedChunk& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.row.docCreatedAt != b.row.docCreatedAt) return a.row.docCreatedAt > b.row.docCreatedAt;
  return a.row.id < b.row.id;
}

inline bool newestChunkPrecedes(const RetrievedChunk& a, const RetrievedChunk& b) {
  if (a.row.docCreatedAt != b.row.docCreatedAt) return a.row.docCreatedAt > b.row.docCreatedAt;
  if (a.score != b.score) return a.score > b.score;
  return a.row.id < b.row.id;
}

inline bool similarChunkPrecedes(const SimilarChunk& a, const SimilarChunk& b) {
  if (a.sim != b.sim) return a.sim > b.sim;
  return a.row.id < b.row.id;
}

inline bool vectorCandidatePrecedes(const SimilarChunk& a, const SimilarChunk& b) { return a.sim > b.sim; }

inline bool scoredKeyPrecedes(const ScoredKey& a, const ScoredKey& b) {
  if (a.value != b.value) return a.value > b.value;
  return a.key < b.key;
}

struct DocumentTally {
  std::string key;
  int count = 0;
  double score = 0;
};

inline bool documentTallyPrecedes(const DocumentTally& a, const DocumentTally& b) { return a.score > b.score; }

// Later date first (an absent date is the distant past), then the larger tally score.
inline bool newestDocumentPrecedes(const std::string& a, const std::string& b, const std::map<std::string, Date>& dates,
                                   const std::map<std::string, DocumentTally>& tallies) {
  const auto dateOf = [&](const std::string& id) {
    const auto it = dates.find(id);
    return it == dates.end() ? Date{-1e300} : it->second;
  };
  const auto scoreOf = [&](const std::string& id) {
    const auto it = tallies.find(id);
    return it == tallies.end() ? 0.0 : it->second.score;
  };
  const Date da = dateOf(a), db = dateOf(b);
  if (da == db) return scoreOf(b) < scoreOf(a);
  return da > db;
}

inline bool segmentIndexPrecedes(const Segment& a, const Segment& b) { return a.idx < b.idx; }

template <class T, class Precedes>
void stableOrder(std::vector<T>& list, Precedes precedes) {
  std::stable_sort(list.begin(), list.end(), precedes);
}

}  // namespace tessary::memory
