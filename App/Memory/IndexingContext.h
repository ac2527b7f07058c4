// What the indexers work with: the index, the provider chunks are embedded
// with, and the embedder of turn rows.
#pragma once

#include <string>

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

class EmbeddingProvider;
class ContextualEmbedder;

struct IndexingContext {
  IndexDatabase& index;
  EmbeddingProvider& provider;
  ContextualEmbedder& embedder;
};

// A document named in a progress line: its first 16 characters.
inline std::string shortID(const std::string& id) { return id.size() <= 16 ? id : id.substr(0, 16); }

}  // namespace tessary::memory
