// A self-contained load-and-chat front end for Gemma 4 models: picks a
// catalogue model or a folder, downloads it when asked, loads it, and
// answers prompts whole or as a stream, in a new conversation or the last
// one. Confined to its owner's thread: work runs as Core tasks and every
// state change and completion comes back through the owner's `post`.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime/Channel.h"
#include "Gemma4/Catalogue/Gemma4Model.h"
#include "Gemma4/Download/Gemma4DownloadTypes.h"
#include "Gemma4/Pipeline/Gemma4PipelineBackend.h"

namespace tessary::gemma4 {

class Gemma4PipelineError : public std::exception {
 public:
  enum class Case { modelNotDownloaded, invalidInput, modelNotLoaded };

  static Gemma4PipelineError modelNotDownloaded(const std::string& id) {
    return {Case::modelNotDownloaded, "Modele '" + id + "' non telecharge. Utilisez gemma4-cli download."};
  }
  static Gemma4PipelineError invalidInput(const std::string& message) {
    return {Case::invalidInput, "Entree invalide: " + message};
  }
  static Gemma4PipelineError modelNotLoaded() {
    return {Case::modelNotLoaded, "Modele non charge. Appelez load() d'abord."};
  }

  Case kind() const { return kind_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Gemma4PipelineError(Case kind, std::string description) : kind_(kind), description_(std::move(description)) {}
  Case kind_;
  std::string description_;
};

class Gemma4Pipeline {
 public:
  using Model = Gemma4Model;
  using Post = std::function<void(std::function<void()>)>;
  using Completion = std::function<void(std::exception_ptr)>;
  // The whole reply, or the failure.
  using ReplyCompletion = std::function<void(std::optional<std::string>, std::exception_ptr)>;
  using Stream = std::shared_ptr<Channel<std::string>>;

  struct State {
    enum class Kind { error, unloaded, ready, processing };
    Kind kind = Kind::unloaded;
    std::string message;  // for `error`

    bool operator==(const State&) const = default;
  };

  static constexpr const char* kDefaultSystemPrompt = "Tu es un assistant utile.";

  explicit Gemma4Pipeline(Post post, std::shared_ptr<Gemma4PipelineBackend> backend = makeRuntimeBackend());
  ~Gemma4Pipeline();

  const State& state() const;
  bool isReady() const { return state().kind == State::Kind::ready; }
  // Called after every change of `state`.
  void setOnStateChange(std::function<void()> listener);
  // For a host that records its own failure in the same property.
  void setErrorState(std::string message);

  // The progress callback runs on the downloader's thread.
  void load(Model model, bool multimodal, bool downloadIfNeeded, const std::optional<std::string>& hfToken,
            std::function<void(const Gemma4DownloadProgress&)> progress, Completion completion);
  void load(const std::filesystem::path& folder, bool multimodal, Completion completion);
  void setContainer(std::shared_ptr<Gemma4ModelContainer> container);
  void loadAdapter(const std::filesystem::path& folder, Completion completion);
  void fuseAdapter(const std::filesystem::path& folder, Completion completion);
  void unload();

  void chat(const std::string& prompt, const std::optional<std::string>& systemPrompt, float temperature,
            int maxTokens, ReplyCompletion completion);
  void continueChat(const std::string& prompt, ReplyCompletion completion);
  // Throw modelNotLoaded before any stream exists. The generation runs to
  // its end even when the reader stops early; the state is `ready` then.
  Stream chatStream(const std::string& prompt, const std::optional<std::string>& systemPrompt, float temperature,
                    int maxTokens);
  Stream continueChatStream(const std::string& prompt);

 private:
  struct Core;
  void adapter(const std::filesystem::path& folder, bool fuse, Completion completion);
  void reply(std::shared_ptr<Gemma4ChatSession> session, const std::string& prompt, ReplyCompletion completion);
  Stream stream(std::shared_ptr<Gemma4ChatSession> session, const std::string& prompt);
  std::shared_ptr<Gemma4ChatSession> newSession(const std::optional<std::string>& systemPrompt, float temperature,
                                                int maxTokens);

  std::shared_ptr<Core> core_;
};

}  // namespace tessary::gemma4
