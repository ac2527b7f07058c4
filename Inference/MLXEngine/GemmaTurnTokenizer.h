// The Gemma 4 tokenizer of a model folder as the tokenizer library the hub
// adapters expect. Chat turns are rendered with Gemma's turn markup by our
// own code; a template shipped in the folder is never run.
#pragma once

#include <filesystem>
#include <memory>

#include "Gemma4/LLM/Tokenizer.h"
#include "Inference/Hub/TokenizerBridge.h"

namespace tessary::inference::mlxengine {

class GemmaTurnTokenizer final : public LibraryTokenizer {
 public:
  explicit GemmaTurnTokenizer(std::unique_ptr<gemma4::Tokenizer> upstream) : upstream_(std::move(upstream)) {}

  // Strict: a folder without a readable tokenizer fails (TessaryError).
  static std::shared_ptr<LibraryTokenizer> fromFolder(const std::filesystem::path& folder);

  std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const override;
  std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const override;
  std::optional<std::int64_t> convertTokenToId(const std::string& token) const override;
  std::optional<std::string> convertIdToToken(std::int64_t id) const override;
  std::optional<std::string> bosToken() const override;
  std::optional<std::string> eosToken() const override;
  std::optional<std::string> unknownToken() const override;
  // An optional system message followed by one user message, rendered as
  // Gemma turns and encoded with the beginning-of-sequence token. The
  // context value "enable_thinking" true opens the system turn with the
  // thinking switch "<|think|>". Other message lists and tools are refused
  // with TessaryError::invalidInput.
  std::vector<std::int64_t> applyChatTemplate(const std::vector<ChatMessage>& messages,
                                              const std::optional<ChatTools>& tools,
                                              const std::optional<ChatContext>& context) const override;

 private:
  std::unique_ptr<gemma4::Tokenizer> upstream_;
};

// A fresh loader for one model folder, reading it with GemmaTurnTokenizer.
TokenizerFolderLoader gemmaTokenizerFolderLoader();

// The rendered turns of applyChatTemplate, before encoding.
std::string renderGemmaTurns(const std::vector<ChatMessage>& messages,
                             const std::optional<ChatContext>& context);

}  // namespace tessary::inference::mlxengine
