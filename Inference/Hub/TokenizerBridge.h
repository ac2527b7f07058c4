// The tokenizer library acting as the model library's tokenizer loader and
// tokenizer. The library itself (reading "tokenizer.json" or
// "tokenizer.model", rendering the chat turns) is supplied by whoever builds
// the loader, so this layer needs no model runtime.
#pragma once

#include <functional>
#include <memory>

#include "Inference/Hub/ModelLibraryInterfaces.h"

namespace tessary::inference {

// A tokenizer of the tokenizer library.
class LibraryTokenizer {
 public:
  virtual ~LibraryTokenizer() = default;
  virtual std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const = 0;
  virtual std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const = 0;
  virtual std::optional<std::int64_t> convertTokenToId(const std::string& token) const = 0;
  virtual std::optional<std::string> convertIdToToken(std::int64_t id) const = 0;
  virtual std::optional<std::string> bosToken() const = 0;
  virtual std::optional<std::string> eosToken() const = 0;
  virtual std::optional<std::string> unknownToken() const = 0;
  // Throws LibraryTokenizerError::missingChatTemplate when it has none.
  virtual std::vector<std::int64_t> applyChatTemplate(const std::vector<ChatMessage>& messages,
                                                      const std::optional<ChatTools>& tools,
                                                      const std::optional<ChatContext>& context) const = 0;
};

class LibraryTokenizerError : public std::exception {
 public:
  enum class Kind { missingChatTemplate };
  static LibraryTokenizerError missingChatTemplate() {
    return LibraryTokenizerError(Kind::missingChatTemplate);
  }
  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return "The tokenizer has no chat template."; }

 private:
  explicit LibraryTokenizerError(Kind kind) : kind_(kind) {}
  Kind kind_;
};

// Makes a tokenizer from a model folder, strictly (a malformed or missing
// tokenizer fails rather than falling back).
using LibraryTokenizerFactory =
    std::function<std::shared_ptr<LibraryTokenizer>(const std::filesystem::path& folder)>;

// Every request goes unchanged to `upstream`; a missing chat template becomes
// the model library's ModelTokenizerError::missingChatTemplate.
class TokenizerBridge final : public ModelTokenizer {
 public:
  explicit TokenizerBridge(std::shared_ptr<LibraryTokenizer> upstream) : upstream_(std::move(upstream)) {}

  const std::shared_ptr<LibraryTokenizer>& upstream() const { return upstream_; }

  std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const override {
    return upstream_->encode(text, addSpecialTokens);
  }
  std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const override {
    return upstream_->decode(ids, skipSpecialTokens);
  }
  std::optional<std::int64_t> convertTokenToId(const std::string& token) const override {
    return upstream_->convertTokenToId(token);
  }
  std::optional<std::string> convertIdToToken(std::int64_t id) const override {
    return upstream_->convertIdToToken(id);
  }
  std::optional<std::string> bosToken() const override { return upstream_->bosToken(); }
  std::optional<std::string> eosToken() const override { return upstream_->eosToken(); }
  std::optional<std::string> unknownToken() const override { return upstream_->unknownToken(); }
  std::vector<std::int64_t> applyChatTemplate(const std::vector<ChatMessage>& messages,
                                              const std::optional<ChatTools>& tools,
                                              const std::optional<ChatContext>& context) const override;

 private:
  std::shared_ptr<LibraryTokenizer> upstream_;
};

class TokenizerFolderLoader final : public ModelTokenizerLoader {
 public:
  explicit TokenizerFolderLoader(LibraryTokenizerFactory makeTokenizer)
      : makeTokenizer_(std::move(makeTokenizer)) {}

  // The factory's errors pass unchanged.
  std::shared_ptr<ModelTokenizer> load(const std::filesystem::path& folder) const override;

 private:
  LibraryTokenizerFactory makeTokenizer_;
};

}  // namespace tessary::inference
