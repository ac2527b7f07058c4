#include "Gemma4/Embedding/EmbeddingGemmaEncoder.h"

#include <ATen/core/Tensor.h>
#include <ATen/ops/contiguous.h>

#include <mutex>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Gemma4/Embedding/EmbeddingGemmaModel.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Tensors/ModelWeights.h"

namespace tessary::gemma4 {
namespace {

// sentence-transformers keeps each dense layer in a folder of its own.
void addDenseFolders(const std::filesystem::path& folder, TensorMap& weights) {
  int k = 0;
  for (int module = 0; module < 10; ++module) {
    const std::filesystem::path dense = folder / (std::to_string(module) + "_Dense");
    if (!std::filesystem::is_directory(dense)) continue;
    for (auto& [key, tensor] : loadModelWeights(dense)) weights["dense." + std::to_string(k) + "." + key] = tensor;
    ++k;
  }
}

}  // namespace

struct EmbeddingGemmaEncoder::Impl {
  EmbeddingGemmaConfig config;
  std::unique_ptr<Tokenizer> tokenizer;
  std::unique_ptr<EmbeddingGemmaModel> model;
  mutable std::mutex mutex;  // one text at a time

  std::vector<std::int64_t> ids(const std::string& text) const {
    std::vector<std::int64_t> ids = tokenizer->encode(text, true);
    const auto bos = tokenizer->bosTokenId();
    if (bos && (ids.empty() || ids.front() != *bos)) ids.insert(ids.begin(), *bos);
    const auto limit = static_cast<std::size_t>(config.maxPositionEmbeddings);
    const auto eos = tokenizer->eosTokenId();
    if (ids.size() > limit - (eos ? 1 : 0)) ids.resize(limit - (eos ? 1 : 0));
    if (eos && ids.back() != *eos) ids.push_back(*eos);
    for (std::int64_t id : ids) {
      if (id < 0 || id >= config.vocabSize) throw TessaryError::invalidInput("The tokenizer gave an id the encoder lacks.");
    }
    return ids;
  }
};

EmbeddingGemmaEncoder::EmbeddingGemmaEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EmbeddingGemmaEncoder::~EmbeddingGemmaEncoder() = default;

std::unique_ptr<EmbeddingGemmaEncoder> EmbeddingGemmaEncoder::load(const std::filesystem::path& folder) {
  if (!std::filesystem::is_regular_file(folder / "config.json"))
    throw TessaryError::notFound("The encoder folder has no config.json: " + folder.string());
  auto impl = std::make_unique<Impl>();
  impl->config = EmbeddingGemmaConfig::fromJSON(files::readFile(folder / "config.json"));
  impl->tokenizer = Gemma4TokenizerLoader::load(folder);
  TensorMap weights = loadModelWeights(folder);
  addDenseFolders(folder, weights);
  impl->model = std::make_unique<EmbeddingGemmaModel>(impl->config, weights);
  return std::unique_ptr<EmbeddingGemmaEncoder>(new EmbeddingGemmaEncoder(std::move(impl)));
}

std::size_t EmbeddingGemmaEncoder::dimension() const { return static_cast<std::size_t>(impl_->model->width()); }

std::vector<std::vector<float>> EmbeddingGemmaEncoder::tokenVectors(const std::string& text) const {
  std::lock_guard lock(impl_->mutex);
  const at::Tensor vectors = impl_->model->tokenVectors(impl_->ids(text)).to(at::kFloat).contiguous();
  const std::int64_t rows = vectors.size(0), width = vectors.size(1);
  const float* data = vectors.data_ptr<float>();
  std::vector<std::vector<float>> out;
  out.reserve(static_cast<std::size_t>(rows));
  for (std::int64_t r = 0; r < rows; ++r) out.emplace_back(data + r * width, data + (r + 1) * width);
  return out;
}

}  // namespace tessary::gemma4
