// Turns text into one search vector. Uses the contextual encoder when one is
// loaded; otherwise (or when it yields no tokens) the classic hashed n-gram
// embedding. Every vector carries the label of its space.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Memory/EmbeddingSpace.h"

namespace tessary::memory {

// A loaded contextual encoder: per-token vectors of one text.
class ContextualModel {
 public:
  virtual ~ContextualModel() = default;
  virtual std::size_t dimension() const = 0;
  // Token vectors over the whole text; throws when the text cannot be encoded.
  virtual std::vector<std::vector<double>> tokenVectors(std::string_view text) = 0;
};

// The element-wise mean of the token vectors over the first `dimension`
// values (in double, then float); nothing without tokens.
std::optional<std::vector<float>> meanPooled(const std::vector<std::vector<double>>& tokens, std::size_t dimension);

// Loads the contextual encoder: null when none is installed; throws with a
// description when loading fails. Never downloads.
using ContextualModelLoader = std::function<std::unique_ptr<ContextualModel>()>;

struct Embedding {
  std::vector<float> vector;
  EmbeddingSpace space = EmbeddingSpace::classicUnknown;
};

class ContextualEmbedder {
 public:
  explicit ContextualEmbedder(ContextualModelLoader loader = {});

  // The process's one embedder.
  static ContextualEmbedder& shared();
  // Where the shared embedder finds its encoder (the application sets it once).
  static void setSharedLoader(ContextualModelLoader loader);
  // The loader set last; empty when none was set.
  static ContextualModelLoader installedLoader();

  // Tries the encoder once per cycle (a failed try is not repeated until the
  // process ends; an unload of a loaded encoder starts a new cycle).
  void loadModel();
  // Nothing for blank text.
  std::optional<Embedding> embed(std::string_view text);
  // Mean of the token vectors; nothing without an encoder or tokens.
  std::optional<std::vector<float>> contextualVector(std::string_view text);
  void unload();

  bool attemptedLoad() const;
  bool usingContextual() const;

 private:
  std::optional<std::vector<float>> contextualVectorLocked(std::string_view text);

  mutable std::mutex mutex_;
  ContextualModelLoader loader_;
  std::unique_ptr<ContextualModel> model_;
  bool attemptedLoad_ = false;
  bool usingContextual_ = false;
};

}  // namespace tessary::memory
