#include "Inference/MLXEngine/ModelContainer.h"

#include <system_error>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Tensors/ModelWeights.h"

namespace tessary::inference::mlxengine {

namespace {

constexpr const char* kEndOfTurn = "<turn|>";

// "eos_token_id" of "generation_config.json": one id or a list; nothing when absent.
std::set<std::int64_t> generationEndIDs(const std::filesystem::path& folder) {
  std::set<std::int64_t> ids;
  std::error_code error;
  if (!std::filesystem::exists(folder / "generation_config.json", error)) return ids;
  const json::Value config = json::parse(files::readFile(folder / "generation_config.json"));
  if (!config.is_object() || !config.contains("eos_token_id")) return ids;
  const json::Value& value = config["eos_token_id"];
  if (value.is_number_integer()) ids.insert(value.get<std::int64_t>());
  if (value.is_array()) {
    for (const json::Value& id : value) {
      if (id.is_number_integer()) ids.insert(id.get<std::int64_t>());
    }
  }
  return ids;
}

}  // namespace

std::vector<std::int64_t> ModelContext::prepare(const std::vector<ChatMessage>& messages,
                                                const std::optional<ChatContext>& extraContext) const {
  return tokenizer->applyChatTemplate(messages, std::nullopt, extraContext);
}

std::unique_ptr<gemma4::LanguageModel> loadLanguageModel(const std::filesystem::path& folder) {
  const std::string configText = files::readFile(folder / "config.json");
  const json::Value config = json::parse(configText);
  if (!config.is_object() || !config.contains("model_type") || !config["model_type"].is_string()) {
    throw TessaryError::invalidInput("config.json in " + folder.string() + " names no model_type");
  }
  auto model =
      gemma4::ModelTypeRegistry::shared().create(config["model_type"].get<std::string>(), configText);
  int groupSize = 64;
  if (config.contains("quantization") && config["quantization"].is_object()) {
    groupSize = config["quantization"].value("group_size", 64);
  }
  model->loadWeights(model->sanitize(gemma4::loadModelWeights(folder)), groupSize);
  return model;
}

std::shared_ptr<ModelContainer> loadContainer(const std::filesystem::path& folder,
                                              const ModelTokenizerLoader& tokenizers) {
  ModelContext context;
  context.model = loadLanguageModel(folder);
  context.tokenizer = tokenizers.load(folder);
  context.stopIds = generationEndIDs(folder);
  if (auto eos = context.tokenizer->eosToken()) {
    if (auto id = context.tokenizer->convertTokenToId(*eos)) context.stopIds.insert(*id);
  }
  if (auto id = context.tokenizer->convertTokenToId(kEndOfTurn)) context.stopIds.insert(*id);
  return std::make_shared<ModelContainer>(std::move(context));
}

std::shared_ptr<DrafterBox> loadDrafter(const std::filesystem::path& folder,
                                        const ModelTokenizerLoader& tokenizers) {
  auto box = std::make_shared<DrafterBox>();
  box->model = loadLanguageModel(folder);
  tokenizers.load(folder);
  return box;
}

}  // namespace tessary::inference::mlxengine
