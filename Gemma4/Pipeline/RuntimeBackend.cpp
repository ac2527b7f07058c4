// The pipeline's backend on the Gemma 4 runtime: folders load through the
// model-type registry, and a conversation is rendered as Gemma turns and
// generated with the runtime's token loop. The runtime holds no adapter
// layers, so an adapter reaches it as reloaded weights with the adapter
// merged in.
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Gemma4/Container/Gemma4LoadedContainer.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/LLM/Generation.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"
#include "Gemma4/Multimodal/Gemma4UnifiedMultimodalLLMModel.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/Pipeline/Gemma4PipelineBackend.h"
#include "Gemma4/Pipeline/GemmaTurns.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Training/Gemma4LoRAInference.h"

namespace tessary::gemma4 {
namespace {

class RuntimeSession final : public Gemma4ChatSession {
 public:
  RuntimeSession(std::shared_ptr<Gemma4LoadedContainer> loaded, Gemma4ChatSettings settings)
      : loaded_(std::move(loaded)), settings_(std::move(settings)) {}

  std::string respond(const std::string& prompt) override {
    std::string reply;
    streamResponse(prompt, [&](std::string piece) { reply += piece; });
    return reply;
  }

  void streamResponse(const std::string& prompt, const std::function<void(std::string)>& onPiece) override {
    turns_.push_back({"user", prompt});
    std::string shown;
    loaded_->perform([&](LoadedModel& model) {
      const auto& tokenizer = *model.tokenizer;
      const auto promptIds = tokenizer.encode(renderGemmaTurns(settings_.instructions, turns_), false);
      GenerateParameters parameters;
      parameters.maxTokens = settings_.maxTokens;
      parameters.temperature = settings_.temperature;
      parameters.topP = settings_.topP;
      std::set<std::int64_t> stops(kGemma4StopTokenIds.begin(), kGemma4StopTokenIds.end());
      if (const auto eos = tokenizer.eosTokenId()) stops.insert(*eos);
      // Pieces go out as the tokens come and end on whole characters: a
      // character split over tokens waits for its last byte.
      std::vector<std::int64_t> reply;
      generate(*model.model, promptIds, parameters, stops, [&](std::int64_t id) {
        if (stops.contains(id)) return;
        reply.push_back(id);
        const std::string text = tokenizer.decode(reply, true);
        if (text.size() <= shown.size() || !text.starts_with(shown)) return;
        const std::string piece = text.substr(shown.size());
        if (!text::isWellFormedUTF8(piece)) return;
        shown = text;
        onPiece(piece);
      });
      // Whatever never completed a character still belongs to the reply.
      if (const std::string text = tokenizer.decode(reply, true);
          text.size() > shown.size() && text.starts_with(shown)) {
        onPiece(text.substr(shown.size()));
        shown = text;
      }
    });
    turns_.push_back({"model", shown});
  }

 private:
  std::shared_ptr<Gemma4LoadedContainer> loaded_;
  Gemma4ChatSettings settings_;
  std::vector<GemmaTurn> turns_;
};

const Gemma4TextConfig& textConfigOf(const LanguageModel& model) {
  if (const auto* text = dynamic_cast<const Gemma4LLMModel*>(&model)) return text->languageModel().config();
  if (const auto* multimodal = dynamic_cast<const Gemma4MultimodalLLMModel*>(&model)) {
    return multimodal->languageModel().config();
  }
  if (const auto* unified = dynamic_cast<const Gemma4UnifiedMultimodalLLMModel*>(&model)) {
    return unified->languageModel().config();
  }
  throw TessaryError::unsupported("adapters need a Gemma 4 model");
}

class RuntimeContainer final : public Gemma4ModelContainer {
 public:
  RuntimeContainer(std::shared_ptr<Gemma4LoadedContainer> loaded, std::filesystem::path folder)
      : loaded_(std::move(loaded)), folder_(std::move(folder)), groupSize_(modelFolderGroupSize(folder_)) {}
  std::shared_ptr<Gemma4ChatSession> makeSession(const Gemma4ChatSettings& settings) override {
    return std::make_shared<RuntimeSession>(loaded_, settings);
  }
  // The adapted projections of a packed base stay float, so the model
  // computes exactly what the adapter was trained with.
  void loadAdapter(const std::filesystem::path& folder) override { apply(folder, false); }
  // Merged into the base in its own format; later adapters build on it.
  void fuseAdapter(const std::filesystem::path& folder) override { apply(folder, true); }

 private:
  void apply(const std::filesystem::path& adapter, bool fuse) {
    loaded_->perform([&](LoadedModel& loaded) {
      const TensorMap base = fusedBase_ ? *fusedBase_ : loaded.model->sanitize(loadModelWeights(folder_));
      // The towers of a multimodal model take no adapter.
      TensorMap text, towers;
      for (const auto& [key, tensor] : base) (key.starts_with("language_model.") ? text : towers).emplace(key, tensor);
      TensorMap adapted = Gemma4LoRAInference::fusedWeights(textConfigOf(*loaded.model), text, groupSize_, adapter, fuse);
      adapted.insert(towers.begin(), towers.end());
      loaded.model->loadWeights(adapted, groupSize_);
      if (fuse) fusedBase_ = std::move(adapted);
    });
  }

  std::shared_ptr<Gemma4LoadedContainer> loaded_;
  std::filesystem::path folder_;
  int groupSize_;
  // The weights after the last fuse; the folder's until then.
  std::optional<TensorMap> fusedBase_;
};

class RuntimeBackend final : public Gemma4PipelineBackend {
 public:
  void registerModelTypes(bool multimodal) override { Gemma4MultimodalRegistration::registerModelTypes(multimodal); }
  std::shared_ptr<Gemma4ModelContainer> loadContainer(const std::filesystem::path& folder) override {
    return std::make_shared<RuntimeContainer>(std::make_shared<Gemma4LoadedContainer>(loadModelFolder(folder)), folder);
  }
};

}  // namespace

std::shared_ptr<Gemma4PipelineBackend> makeRuntimeBackend() { return std::make_shared<RuntimeBackend>(); }

}  // namespace tessary::gemma4
