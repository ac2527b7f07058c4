// The two interfaces through which the model library loads a model: a
// downloader that fetches a repository and returns its local folder, and a
// tokenizer loader that makes a tokenizer from a local folder. The
// application supplies both (HubBridge, TokenizerFolderLoader).
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Json/Json.h"
#include "Inference/Hub/SharedDownload.h"

namespace tessary::inference {

// The downloader's own failure.
class DownloaderError : public std::exception {
 public:
  enum class Kind { invalidRepositoryID };

  static DownloaderError invalidRepositoryID(std::string id) {
    return {Kind::invalidRepositoryID, std::move(id)};
  }

  Kind kind() const noexcept { return kind_; }
  const std::string& id() const noexcept { return id_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  DownloaderError(Kind kind, std::string id)
      : kind_(kind), id_(std::move(id)), description_("Invalid repository ID: " + id_) {}

  Kind kind_;
  std::string id_;
  std::string description_;
};

class ModelDownloader {
 public:
  virtual ~ModelDownloader() = default;
  // The local folder of the repository's snapshot, holding the files that
  // match `patterns`.
  virtual std::filesystem::path download(const std::string& id, const std::optional<std::string>& revision,
                                         const std::vector<std::string>& patterns, bool useLatest,
                                         const DownloadProgress& progress) = 0;
};

struct ChatMessage {
  std::string role;  // "system", "user", "assistant"
  std::string content;
  bool operator==(const ChatMessage&) const = default;
};

// Extra values the chat template sees ("enable_thinking": true, ...).
using ChatContext = std::map<std::string, json::Json>;
using ChatTools = std::vector<json::Json>;

// The tokenizer as the model library uses it.
class ModelTokenizer {
 public:
  virtual ~ModelTokenizer() = default;
  virtual std::vector<std::int64_t> encode(const std::string& text, bool addSpecialTokens) const = 0;
  virtual std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const = 0;
  virtual std::optional<std::int64_t> convertTokenToId(const std::string& token) const = 0;
  virtual std::optional<std::string> convertIdToToken(std::int64_t id) const = 0;
  virtual std::optional<std::string> bosToken() const = 0;
  virtual std::optional<std::string> eosToken() const = 0;
  virtual std::optional<std::string> unknownToken() const = 0;
  virtual std::vector<std::int64_t> applyChatTemplate(const std::vector<ChatMessage>& messages,
                                                      const std::optional<ChatTools>& tools,
                                                      const std::optional<ChatContext>& context) const = 0;
};

// The model library's tokenizer failure.
class ModelTokenizerError : public std::exception {
 public:
  enum class Kind { missingChatTemplate };

  static ModelTokenizerError missingChatTemplate() { return ModelTokenizerError(Kind::missingChatTemplate); }

  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return "This tokenizer has no chat template."; }

 private:
  explicit ModelTokenizerError(Kind kind) : kind_(kind) {}
  Kind kind_;
};

class ModelTokenizerLoader {
 public:
  virtual ~ModelTokenizerLoader() = default;
  virtual std::shared_ptr<ModelTokenizer> load(const std::filesystem::path& folder) const = 0;
};

}  // namespace tessary::inference
