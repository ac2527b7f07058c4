#include "LiteRTRuntime/Gemma/GemmaModelLoad.h"

#include <limits>
#include <mutex>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"

namespace tessary::litert::gemma {

namespace {

namespace fs = std::filesystem;

void registerGemmaTypesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Another part of the process may have registered its own creators.
    if (!gemma4::ModelTypeRegistry::shared().contains("gemma4")) {
      gemma4::Gemma4Registration::registerModelTypes(false);
    }
  });
}

void addIds(const json::Value& value, std::set<std::int64_t>& ids) {
  if (value.is_number_integer()) {
    ids.insert(value.get<std::int64_t>());
  } else if (value.is_array()) {
    for (const auto& item : value)
      if (item.is_number_integer()) ids.insert(item.get<std::int64_t>());
  }
}

std::set<std::int64_t> stopIdsOf(const fs::path& folder, const gemma4::Tokenizer& tokenizer) {
  std::set<std::int64_t> ids;
  if (auto eos = tokenizer.eosTokenId()) ids.insert(*eos);
  for (const char* marker : {"<turn|>", "<end_of_turn>", "<eos>"}) {
    if (auto id = tokenizer.tokenToId(marker)) ids.insert(*id);
  }
  const json::Value config = json::parse(files::readFile(folder / "config.json"));
  if (config.contains("eos_token_id")) addIds(config["eos_token_id"], ids);
  if (config.contains("text_config") && config["text_config"].is_object() &&
      config["text_config"].contains("eos_token_id")) {
    addIds(config["text_config"]["eos_token_id"], ids);
  }
  return ids;
}

}  // namespace

std::shared_ptr<const LoadedGemma> loadGemmaFolder(const fs::path& folder, std::int64_t maxNumTokens) {
  std::error_code error;
  if (fs::is_regular_file(folder, error)) {
    throw TessaryError::invalidInput("\"" + folder.string() +
                                     "\" is a single-file model bundle, which this runtime cannot read; "
                                     "name a model folder (config.json, *.safetensors, tokenizer)");
  }
  if (!fs::is_directory(folder, error)) {
    throw TessaryError::notFound("no model folder at \"" + folder.string() + "\"");
  }
  registerGemmaTypesOnce();
  auto made = std::make_shared<LoadedGemma>();
  made->loaded = gemma4::loadModelFolder(folder);
  made->stopIds = stopIdsOf(folder, *made->loaded.tokenizer);
  made->bosId = made->loaded.tokenizer->bosTokenId();
  std::int64_t modelLimit = std::numeric_limits<std::int64_t>::max();
  if (auto* gemma = dynamic_cast<const gemma4::Gemma4LLMModel*>(made->loaded.model.get())) {
    if (gemma->config().maxPositionEmbeddings > 0) modelLimit = gemma->config().maxPositionEmbeddings;
  }
  made->contextLimit = maxNumTokens > 0 ? maxNumTokens : modelLimit;
  return made;
}

}  // namespace tessary::litert::gemma
