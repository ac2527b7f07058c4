// What the standalone pipeline needs of a model library: registering the
// model types, loading a folder into a container, adapters on a loaded
// model, and chat sessions that keep a conversation. `makeRuntimeBackend`
// serves it from the Gemma 4 runtime; tests may stand in their own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessary::gemma4 {

struct Gemma4ChatSettings {
  std::string instructions;
  float temperature = 0;
  int maxTokens = 256;
  float topP = 0.95f;
};

// One conversation: each reply continues the earlier turns.
class Gemma4ChatSession {
 public:
  virtual ~Gemma4ChatSession() = default;
  virtual std::string respond(const std::string& prompt) = 0;
  // Sends the reply piece by piece, in order.
  virtual void streamResponse(const std::string& prompt, const std::function<void(std::string)>& onPiece) = 0;
};

// A loaded model and its tokenizer; one operation at a time.
class Gemma4ModelContainer {
 public:
  virtual ~Gemma4ModelContainer() = default;
  virtual std::shared_ptr<Gemma4ChatSession> makeSession(const Gemma4ChatSettings& settings) = 0;
  virtual void loadAdapter(const std::filesystem::path& folder) = 0;
  virtual void fuseAdapter(const std::filesystem::path& folder) = 0;
};

class Gemma4PipelineBackend {
 public:
  virtual ~Gemma4PipelineBackend() = default;
  virtual void registerModelTypes(bool multimodal) = 0;
  // Throws the loader's error.
  virtual std::shared_ptr<Gemma4ModelContainer> loadContainer(const std::filesystem::path& folder) = 0;
};

std::shared_ptr<Gemma4PipelineBackend> makeRuntimeBackend();

}  // namespace tessary::gemma4
