#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Tokenizer.h"

namespace tessary::gemma4 {
namespace {

// "bos_token" may be a string or an object with "content".
std::optional<std::string> namedToken(const json::Json& config, const char* key) {
  if (!config.contains(key)) return std::nullopt;
  const json::Json& value = config[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("content") && value["content"].is_string()) {
    return value["content"].get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Tokenizer> Gemma4TokenizerLoader::load(const std::filesystem::path& directory) {
  if (std::filesystem::is_regular_file(directory / "tokenizer.model")) {
    // libsentencepiece and libtorch bring clashing protobuf runtimes into one
    // process (it crashes at start-up), so SentencePiece models are refused
    // until the two can be separated.
    if (!std::filesystem::is_regular_file(directory / "tokenizer.json")) {
      throw TessaryError::unsupported("tokenizer.model needs SentencePiece, which this build cannot load");
    }
  }
  const std::filesystem::path jsonPath = directory / "tokenizer.json";
  if (!std::filesystem::is_regular_file(jsonPath)) {
    throw TessaryError::notFound("no tokenizer.model or tokenizer.json in " + directory.string());
  }
  std::optional<std::string> bos, eos;
  const std::filesystem::path configPath = directory / "tokenizer_config.json";
  if (std::filesystem::is_regular_file(configPath)) {
    try {
      const json::Json config = json::parse(files::readFile(configPath));
      bos = namedToken(config, "bos_token");
      eos = namedToken(config, "eos_token");
    } catch (const json::DecodingError& e) {
      throw TessaryError::invalidInput("tokenizer_config.json: " + std::string(e.what()));
    }
  }
  return makeJsonBpeTokenizer(files::readFile(jsonPath), bos, eos);
}

}  // namespace tessary::gemma4
