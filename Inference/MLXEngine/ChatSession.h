// A chat over a model container: optional instructions as the system turn,
// one user message, and the answer streamed as text pieces.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Inference/Hub/ModelLibraryInterfaces.h"
#include "Inference/MLXEngine/ModelContainer.h"
#include "Inference/MLXEngine/TokenLoop.h"

namespace tessary::inference::mlxengine {

using PieceSink = std::function<void(std::string piece)>;

// Stands in for the model's answer to the given messages when it returns a
// text (tests whose tiny model cannot produce a particular answer).
using AnswerOverride = std::function<std::optional<std::string>(const std::vector<ChatMessage>& messages)>;

// The system message (when `system` is present and not empty) and the user
// message of one request.
std::vector<ChatMessage> chatMessages(const std::optional<std::string>& system, const std::string& user);

class ChatSession {
 public:
  ChatSession(std::shared_ptr<ModelContainer> container, std::optional<std::string> instructions,
              GenerationParameters parameters, std::optional<ChatContext> extraContext,
              AnswerOverride answerOverride = {});

  // Streams the answer to `user`; returns at its end; throws the model's
  // error or TessaryError::cancelled().
  void streamResponse(const std::string& user, const PieceSink& onPiece);

 private:
  std::shared_ptr<ModelContainer> container_;
  std::optional<std::string> instructions_;
  GenerationParameters parameters_;
  std::optional<ChatContext> extraContext_;
  AnswerOverride answerOverride_;
};

}  // namespace tessary::inference::mlxengine
