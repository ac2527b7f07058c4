// A loaded target model with its tokenizer (the container the chat session
// and the speculative generator work on), and the loaded drafter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"
#include "Inference/Hub/ModelLibraryInterfaces.h"

namespace tessary::inference::mlxengine {

struct ModelContext {
  std::unique_ptr<gemma4::LanguageModel> model;
  std::shared_ptr<ModelTokenizer> tokenizer;
  // The ids that end an answer: the folder's generation end ids, the
  // tokenizer's end of sequence, and the end of a Gemma turn.
  std::set<std::int64_t> stopIds;

  // The chat messages rendered and encoded by the tokenizer's turn format.
  std::vector<std::int64_t> prepare(const std::vector<ChatMessage>& messages,
                                    const std::optional<ChatContext>& extraContext) const;
};

class ModelContainer {
 public:
  explicit ModelContainer(ModelContext context) : context_(std::move(context)) {}

  // Runs `body` with the context, one caller at a time.
  template <class F>
  decltype(auto) perform(F&& body) {
    std::lock_guard lock(mutex_);
    return body(context_);
  }

 private:
  std::mutex mutex_;
  ModelContext context_;
};

struct DrafterBox {
  std::unique_ptr<gemma4::LanguageModel> model;
};

// Builds the model a folder's "config.json" names through the Gemma 4 model
// registry and loads its safetensors weights. Throws the registry's,
// reader's or loader's error.
std::unique_ptr<gemma4::LanguageModel> loadLanguageModel(const std::filesystem::path& folder);

// The model and the tokenizer made by `tokenizers` from the same folder.
std::shared_ptr<ModelContainer> loadContainer(const std::filesystem::path& folder,
                                              const ModelTokenizerLoader& tokenizers);

// The drafter of a folder; its tokenizer is read too, so a folder without a
// usable one fails here rather than mid-request.
std::shared_ptr<DrafterBox> loadDrafter(const std::filesystem::path& folder,
                                        const ModelTokenizerLoader& tokenizers);

}  // namespace tessary::inference::mlxengine
