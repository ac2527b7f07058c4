// Reciprocal-rank fusion, the rerank fallback, neighbour widening and cosine
// similarity over retrieved excerpts.
#pragma once

#include <cstddef>
#include <vector>

#include "App/Memory/RetrievedChunk.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

inline constexpr double kFusionOffset = 60;

// Every list adds 1/(60+i) to the chunk at position i; one entry per chunk id
// (the row seen last kept), ordered by `fusedChunkPrecedes`, cut to `limit`.
std::vector<RetrievedChunk> fuse(const std::vector<std::vector<RetrievedChunk>>& lists, std::size_t limit);

// The first six excerpts.
std::vector<RetrievedChunk> rerankFallback(const std::vector<RetrievedChunk>& pool);

// Each chosen excerpt that the rerank kept is followed by its served
// neighbours (radius 1, 1e-9 below it), while the list stays within 24.
std::vector<RetrievedChunk> expandNeighbors(IndexDatabase& index, const std::vector<RetrievedChunk>& chosen,
                                            const std::vector<RetrievedChunk>& ranked);

// Cosine in double precision; 0 for an absent, empty or different-length
// vector or a zero length.
double cosine(const std::vector<float>& query, const std::vector<float>& stored);

// One similarity per row, in input order.
std::vector<SimilarChunk> cosineRanked(const std::vector<ChunkRow>& rows, const std::vector<float>& query);

}  // namespace tessary::memory
