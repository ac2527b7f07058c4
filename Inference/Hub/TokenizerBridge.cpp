#include "Inference/Hub/TokenizerBridge.h"

#include <stdexcept>

namespace tessary::inference {

std::vector<std::int64_t> TokenizerBridge::applyChatTemplate(
    const std::vector<ChatMessage>& messages, const std::optional<ChatTools>& tools,
    const std::optional<ChatContext>& context) const {
  try {
    return upstream_->applyChatTemplate(messages, tools, context);
  } catch (const LibraryTokenizerError& error) {
    if (error.kind() == LibraryTokenizerError::Kind::missingChatTemplate) {
      throw ModelTokenizerError::missingChatTemplate();
    }
    throw;
  }
}

std::shared_ptr<ModelTokenizer> TokenizerFolderLoader::load(const std::filesystem::path& folder) const {
  if (!makeTokenizer_) throw std::logic_error("TokenizerFolderLoader has no tokenizer library");
  return std::make_shared<TokenizerBridge>(makeTokenizer_(folder));
}

}  // namespace tessary::inference
