// One retrieved excerpt with its retrieval score (higher is better).
#pragma once

#include "Storage/IndexDatabase/ChunkRow.h"

namespace tessary::memory {

struct RetrievedChunk {
  ChunkRow row;
  double score = 0;

  bool operator==(const RetrievedChunk&) const = default;
};

// A chunk row with its cosine similarity to the question.
struct SimilarChunk {
  ChunkRow row;
  double sim = 0;
};

// A document (or other) identifier with a score.
struct ScoredKey {
  std::string key;
  double value = 0;
};

}  // namespace tessary::memory
