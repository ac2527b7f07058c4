// Looking after the turn index's vectors from the command line: which turns
// lie nearest a question, and re-embedding every turn with the embedder as it
// is now.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

class ContextualEmbedder;

struct TurnMatch {
  double sim = 0;
  std::string text;  // the first 66 characters of the turn's context text
};

// The question's space label ("none" when it cannot be embedded) and the `k`
// most similar turns of its family. Never fails.
std::pair<std::string, std::vector<TurnMatch>> cosineProbe(IndexDatabase& index, ContextualEmbedder& embedder,
                                                           const std::string& question, std::size_t k);

// Every turn embedded again, stored only while its context text is unchanged;
// (turns read, "contextual" or "classic"). Progress every 100 turns.
std::pair<std::size_t, std::string> reembedTurns(IndexDatabase& index, ContextualEmbedder& embedder,
                                                 const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace tessary::memory
