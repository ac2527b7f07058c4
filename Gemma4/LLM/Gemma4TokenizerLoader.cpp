#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Tokenizer/SentencePieceTokenizer.h"

namespace tessary::gemma4 {
namespace {

// "bos_token" may be a string or an object with "content".
std::optional<std::string> namedToken(const json::Value& config, const char* key) {
  if (!config.contains(key)) return std::nullopt;
  const json::Value& value = config[key];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("content") && value["content"].is_string()) {
    return value["content"].get<std::string>();
  }
  return std::nullopt;
}

// A SentencePiece model behind the tokenizer interface; bos and eos named
// in "tokenizer_config.json" win over the model's own.
class SentencePieceBridge final : public Tokenizer {
 public:
  SentencePieceBridge(SentencePieceTokenizer upstream, const std::optional<std::string>& bos,
                      const std::optional<std::string>& eos)
      : upstream_(std::move(upstream)),
        bos_(bos ? upstream_.pieceToId(*bos) : upstream_.bosId()),
        eos_(eos ? upstream_.pieceToId(*eos) : upstream_.eosId()) {}

  std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const override {
    std::vector<std::int64_t> ids = upstream_.encode(text, false);
    if (addSpecialTokens && bos_) ids.insert(ids.begin(), *bos_);
    return ids;
  }
  std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const override {
    return upstream_.decode(ids, skipSpecialTokens);
  }
  std::optional<std::int64_t> tokenToId(const std::string& token) const override {
    return upstream_.pieceToId(token);
  }
  std::optional<std::string> idToToken(std::int64_t id) const override { return upstream_.idToPiece(id); }
  std::optional<std::int64_t> bosTokenId() const override { return bos_; }
  std::optional<std::int64_t> eosTokenId() const override { return eos_; }
  std::optional<std::int64_t> unknownTokenId() const override { return upstream_.unknownId(); }
  std::int64_t vocabularySize() const override { return upstream_.vocabularySize(); }

 private:
  SentencePieceTokenizer upstream_;
  std::optional<std::int64_t> bos_;
  std::optional<std::int64_t> eos_;
};

}  // namespace

std::unique_ptr<Tokenizer> Gemma4TokenizerLoader::load(const std::filesystem::path& directory) {
  // "tokenizer.json" is what the folder's tokenizer library reads, so it wins;
  // "tokenizer.model" serves folders that ship only the SentencePiece model.
  const std::filesystem::path jsonPath = directory / "tokenizer.json";
  const std::filesystem::path modelPath = directory / "tokenizer.model";
  const bool useJson = std::filesystem::is_regular_file(jsonPath);
  if (!useJson && !std::filesystem::is_regular_file(modelPath)) {
    throw TessaryError::notFound("no tokenizer.model or tokenizer.json in " + directory.string());
  }
  std::optional<std::string> bos, eos;
  const std::filesystem::path configPath = directory / "tokenizer_config.json";
  if (std::filesystem::is_regular_file(configPath)) {
    try {
      const json::Value config = json::parse(files::readFile(configPath));
      bos = namedToken(config, "bos_token");
      eos = namedToken(config, "eos_token");
    } catch (const json::DecodingError& e) {
      throw TessaryError::invalidInput("tokenizer_config.json: " + std::string(e.what()));
    }
  }
  if (!useJson) {
    return std::make_unique<SentencePieceBridge>(SentencePieceTokenizer(SentencePieceModel::read(modelPath)),
                                                 bos, eos);
  }
  return makeJsonBpeTokenizer(files::readFile(jsonPath), bos, eos);
}

}  // namespace tessary::gemma4
