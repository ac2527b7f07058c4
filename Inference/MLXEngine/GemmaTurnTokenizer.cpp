#include "Inference/MLXEngine/GemmaTurnTokenizer.h"

#include "Core/Base/TessaryError.h"
#include "Inference/Engine/GemmaChatFormat.h"

namespace tessary::inference::mlxengine {

namespace {
constexpr const char* kThinkingSwitch = "<|think|>";

std::optional<std::string> tokenText(const gemma4::Tokenizer& tokenizer, std::optional<std::int64_t> id) {
  if (!id) return std::nullopt;
  return tokenizer.idToToken(*id);
}

bool thinkingRequested(const std::optional<ChatContext>& context) {
  if (!context) return false;
  const auto found = context->find("enable_thinking");
  return found != context->end() && found->second.is_boolean() && found->second.get<bool>();
}
}  // namespace

std::shared_ptr<LibraryTokenizer> GemmaTurnTokenizer::fromFolder(const std::filesystem::path& folder) {
  return std::make_shared<GemmaTurnTokenizer>(gemma4::Gemma4TokenizerLoader::load(folder));
}

std::vector<std::int64_t> GemmaTurnTokenizer::encode(const std::string& text, bool addSpecialTokens) const {
  return upstream_->encode(text, addSpecialTokens);
}

std::string GemmaTurnTokenizer::decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const {
  return upstream_->decode(ids, skipSpecialTokens);
}

std::optional<std::int64_t> GemmaTurnTokenizer::convertTokenToId(const std::string& token) const {
  return upstream_->tokenToId(token);
}

std::optional<std::string> GemmaTurnTokenizer::convertIdToToken(std::int64_t id) const {
  return upstream_->idToToken(id);
}

std::optional<std::string> GemmaTurnTokenizer::bosToken() const {
  return tokenText(*upstream_, upstream_->bosTokenId());
}

std::optional<std::string> GemmaTurnTokenizer::eosToken() const {
  return tokenText(*upstream_, upstream_->eosTokenId());
}

std::optional<std::string> GemmaTurnTokenizer::unknownToken() const {
  return tokenText(*upstream_, upstream_->unknownTokenId());
}

std::string renderGemmaTurns(const std::vector<ChatMessage>& messages,
                             const std::optional<ChatContext>& context) {
  const bool hasSystem = !messages.empty() && messages.front().role == "system";
  if (messages.size() != (hasSystem ? 2u : 1u) || messages.back().role != "user") {
    throw TessaryError::invalidInput(
        "The Gemma turn format takes an optional system message and one user message");
  }
  std::optional<std::string> system;
  if (hasSystem) system = messages.front().content;
  if (thinkingRequested(context)) system = kThinkingSwitch + system.value_or("");
  return GemmaChatFormat::render(system, messages.back().content);
}

std::vector<std::int64_t> GemmaTurnTokenizer::applyChatTemplate(
    const std::vector<ChatMessage>& messages, const std::optional<ChatTools>& tools,
    const std::optional<ChatContext>& context) const {
  if (tools && !tools->empty()) throw TessaryError::invalidInput("The Gemma turn format takes no tools");
  return upstream_->encode(renderGemmaTurns(messages, context), true);
}

TokenizerFolderLoader gemmaTokenizerFolderLoader() {
  return TokenizerFolderLoader(&GemmaTurnTokenizer::fromFolder);
}

}  // namespace tessary::inference::mlxengine
