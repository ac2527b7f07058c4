// Tokenizers of a model folder:
// our own reader of a BPE "tokenizer.json" with byte fallback and the added
// tokens at their ids, or of a SentencePiece "tokenizer.model". No template
// or other code from the folder is run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::gemma4 {

class Tokenizer {
 public:
  virtual ~Tokenizer() = default;
  virtual std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const = 0;
  virtual std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const = 0;
  virtual std::optional<std::int64_t> tokenToId(const std::string& token) const = 0;
  virtual std::optional<std::string> idToToken(std::int64_t id) const = 0;
  virtual std::optional<std::int64_t> bosTokenId() const = 0;
  virtual std::optional<std::int64_t> eosTokenId() const = 0;
  virtual std::optional<std::int64_t> unknownTokenId() const = 0;
  virtual std::int64_t vocabularySize() const = 0;
};

// The largest token id a "tokenizer.json" may give: the vocabulary size, one
// more than the largest id, then fits a 32-bit embedding index.
inline constexpr std::int64_t kMaxTokenId = std::numeric_limits<std::int32_t>::max() - 1;

// Reads "tokenizer.json" text. Throws TessaryError::invalidInput for a
// model that is not BPE or a malformed file, naming what is wrong (a token
// whose id is not a whole number from 0 to `kMaxTokenId`, for one).
std::unique_ptr<Tokenizer> makeJsonBpeTokenizer(const std::string& tokenizerJson,
                                                const std::optional<std::string>& bosToken,
                                                const std::optional<std::string>& eosToken);

struct Gemma4TokenizerLoader {
  // "tokenizer.json", else "tokenizer.model"; bos and eos tokens from
  // "tokenizer_config.json" when it names them, else "<bos>" and "<eos>"
  // ("tokenizer.json") or the model's own ("tokenizer.model"). Throws
  // TessaryError::notFound when neither file exists, invalidInput for a
  // malformed one.
  static std::unique_ptr<Tokenizer> load(const std::filesystem::path& directory);
};

}  // namespace tessary::gemma4
