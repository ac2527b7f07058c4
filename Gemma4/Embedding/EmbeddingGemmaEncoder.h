// An EmbeddingGemma encoder loaded from a model folder ("config.json",
// safetensors weights, "tokenizer.json" or "tokenizer.model", the dense head
// in the weights or in sentence-transformers' "2_Dense", "3_Dense" folders).
// Plain C++ for its users: no tensor header leaves this module.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessary::gemma4 {

class EmbeddingGemmaEncoder {
 public:
  // Throws TessaryError (notFound, invalidInput) naming what is missing or malformed.
  static std::unique_ptr<EmbeddingGemmaEncoder> load(const std::filesystem::path& folder);
  ~EmbeddingGemmaEncoder();

  std::size_t dimension() const;
  // One vector per token of the text (with the start and end tokens), in the
  // embedding space: their mean, of length 1, is the text's embedding. Texts
  // longer than the model's reach are cut.
  std::vector<std::vector<float>> tokenVectors(const std::string& text) const;

 private:
  struct Impl;
  explicit EmbeddingGemmaEncoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary::gemma4
