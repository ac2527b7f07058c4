#include "App/Memory/Fusion.h"

#include <cmath>
#include <map>
#include <set>

#include "App/Memory/Orderings.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {

std::vector<RetrievedChunk> fuse(const std::vector<std::vector<RetrievedChunk>>& lists, std::size_t limit) {
  std::map<std::string, std::size_t> slot;  // id -> position in `fused`
  std::vector<RetrievedChunk> fused;
  for (const auto& list : lists)
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& row = list[i].row;
      const double add = 1.0 / (kFusionOffset + static_cast<double>(i));
      const auto [it, inserted] = slot.try_emplace(row.id, fused.size());
      if (inserted) {
        fused.push_back({row, add});
      } else {
        fused[it->second].row = row;
        fused[it->second].score += add;
      }
    }
  stableOrder(fused, fusedChunkPrecedes);
  if (fused.size() > limit) fused.resize(limit);
  return fused;
}

std::vector<RetrievedChunk> rerankFallback(const std::vector<RetrievedChunk>& pool) {
  constexpr std::size_t kFallbackSize = 6;
  if (pool.size() <= kFallbackSize) return pool;
  return {pool.begin(), pool.begin() + kFallbackSize};
}

std::vector<RetrievedChunk> expandNeighbors(IndexDatabase& index, const std::vector<RetrievedChunk>& chosen,
                                            const std::vector<RetrievedChunk>& ranked) {
  constexpr std::size_t kCeiling = 24;
  constexpr double kStep = 1e-9;
  if (ranked.empty()) return chosen;
  std::set<std::string> seen;
  for (const auto& c : chosen) seen.insert(c.row.id);
  std::set<std::string> rankedIDs;
  for (const auto& r : ranked) rankedIDs.insert(r.row.id);
  std::size_t budget = chosen.size() >= kCeiling ? 0 : kCeiling - chosen.size();

  std::vector<RetrievedChunk> result;
  for (const auto& c : chosen) {
    result.push_back(c);
    if (budget == 0 || !rankedIDs.contains(c.row.id) || c.row.schemaVersion < 1 || c.row.segmentIDs.empty()) continue;
    for (auto& neighbour : index.neighborChunks(c.row.documentID, c.row.idx, 1)) {
      if (budget == 0) break;
      if (!seen.insert(neighbour.id).second) continue;
      result.push_back({std::move(neighbour), c.score - kStep});
      --budget;
    }
  }
  return result;
}

double cosine(const std::vector<float>& query, const std::vector<float>& stored) {
  if (query.empty() || query.size() != stored.size()) return 0;
  double dot = 0, nq = 0, ne = 0;
  for (std::size_t k = 0; k < query.size(); ++k) {
    const double q = query[k], e = stored[k];
    dot += q * e;
    nq += q * q;
    ne += e * e;
  }
  const double d = std::sqrt(nq) * std::sqrt(ne);
  return d > 0 ? dot / d : 0;
}

std::vector<SimilarChunk> cosineRanked(const std::vector<ChunkRow>& rows, const std::vector<float>& query) {
  static const std::vector<float> kNone;
  std::vector<SimilarChunk> pairs;
  pairs.reserve(rows.size());
  for (const auto& row : rows) pairs.push_back({row, cosine(query, row.embedding ? *row.embedding : kNone)});
  return pairs;
}

}  // namespace tessary::memory
