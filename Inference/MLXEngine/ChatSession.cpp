#include "Inference/MLXEngine/ChatSession.h"

namespace tessary::inference::mlxengine {

std::vector<ChatMessage> chatMessages(const std::optional<std::string>& system, const std::string& user) {
  std::vector<ChatMessage> messages;
  if (system && !system->empty()) messages.push_back({"system", *system});
  messages.push_back({"user", user});
  return messages;
}

ChatSession::ChatSession(std::shared_ptr<ModelContainer> container, std::optional<std::string> instructions,
                         GenerationParameters parameters, std::optional<ChatContext> extraContext,
                         AnswerOverride answerOverride)
    : container_(std::move(container)),
      instructions_(std::move(instructions)),
      parameters_(parameters),
      extraContext_(std::move(extraContext)),
      answerOverride_(std::move(answerOverride)) {}

void ChatSession::streamResponse(const std::string& user, const PieceSink& onPiece) {
  const std::vector<ChatMessage> messages = chatMessages(instructions_, user);
  container_->perform([&](ModelContext& context) {
    const std::vector<std::int64_t> prompt = context.prepare(messages, extraContext_);
    if (answerOverride_) {
      if (auto answer = answerOverride_(messages)) {
        if (!answer->empty()) onPiece(std::move(*answer));
        return;
      }
    }
    StreamingDetokenizer detokenizer(*context.tokenizer);
    generateDense(*context.model, prompt, parameters_, context.stopIds, [&](std::int64_t token) {
      std::string piece = detokenizer.append(token);
      if (!piece.empty()) onPiece(std::move(piece));
    });
    std::string rest = detokenizer.finish();
    if (!rest.empty()) onPiece(std::move(rest));
  });
}

}  // namespace tessary::inference::mlxengine
