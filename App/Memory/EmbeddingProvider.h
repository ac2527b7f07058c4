// The one interface through which the indexers store vectors and retrieval
// embeds a question, and the process's current provider.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::memory {

class ContextualEmbedder;

struct LabelledVector {
  std::vector<float> vector;
  std::string label;  // the embedding-space label stored in `embVersion`
};

class EmbeddingProvider {
 public:
  virtual ~EmbeddingProvider() = default;
  virtual std::string id() const = 0;
  virtual std::string label() const = 0;
  virtual void prepare() = 0;
  // Nothing when no vector can be made.
  virtual std::optional<LabelledVector> embedDocument(std::string_view text) = 0;
  virtual std::optional<LabelledVector> embedQuery(std::string_view text) = 0;
  virtual void release() = 0;
};

// The production provider: a thin face over a contextual embedder (the
// shared one unless given).
class ContextualProvider final : public EmbeddingProvider {
 public:
  explicit ContextualProvider(ContextualEmbedder* embedder = nullptr);
  std::string id() const override { return "contextual"; }
  std::string label() const override { return "Contextual embedding (768-d, production default)"; }
  void prepare() override;
  std::optional<LabelledVector> embedDocument(std::string_view text) override;
  std::optional<LabelledVector> embedQuery(std::string_view text) override;
  void release() override;

 private:
  ContextualEmbedder& embedder_;
};

// The provider indexing and retrieval use; the production one unless the
// embedding evaluation switched it.
std::shared_ptr<EmbeddingProvider> currentEmbeddingProvider();
void setCurrentEmbeddingProvider(std::shared_ptr<EmbeddingProvider> provider);

}  // namespace tessary::memory
