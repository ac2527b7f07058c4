#include "Gemma4/Pipeline/Gemma4Pipeline.h"

#include "Core/Runtime/Task.h"
#include "Gemma4/Download/Gemma4ModelCache.h"
#include "Gemma4/Download/Gemma4ModelDownloader.h"

namespace tessary::gemma4 {

// Everything the owner's thread reads and writes; work items reach it only
// through a weak reference, so they never keep the pipeline alive.
struct Gemma4Pipeline::Core {
  Post post;
  std::shared_ptr<Gemma4PipelineBackend> backend;
  State state;
  std::shared_ptr<Gemma4ModelContainer> container;
  std::shared_ptr<Gemma4ChatSession> currentSession;
  std::function<void()> onStateChange;

  void setState(State::Kind kind, std::string message = {}) {
    state = State{kind, std::move(message)};
    if (onStateChange) onStateChange();
  }
};

namespace {

// Runs `work` as a Core task and hands its outcome to `done` on the owner's thread.
template <class Work, class Done>
void runThenPost(const Gemma4Pipeline::Post& post, Work work, Done done) {
  auto task = [post, work = std::move(work), done = std::move(done)]() mutable {
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    post([done = std::move(done), error]() mutable { done(error); });
  };
  spawnDetached(std::move(task));
}

}  // namespace

Gemma4Pipeline::Gemma4Pipeline(Post post, std::shared_ptr<Gemma4PipelineBackend> backend)
    : core_(std::make_shared<Core>()) {
  core_->post = std::move(post);
  core_->backend = std::move(backend);
}

Gemma4Pipeline::~Gemma4Pipeline() = default;

const Gemma4Pipeline::State& Gemma4Pipeline::state() const { return core_->state; }

void Gemma4Pipeline::setOnStateChange(std::function<void()> listener) { core_->onStateChange = std::move(listener); }

void Gemma4Pipeline::setErrorState(std::string message) { core_->setState(State::Kind::error, std::move(message)); }

void Gemma4Pipeline::load(Model model, bool multimodal, bool downloadIfNeeded, const std::optional<std::string>& hfToken,
                          std::function<void(const Gemma4DownloadProgress&)> progress, Completion completion) {
  const std::string id = catalogue::rawValue(model);
  auto folder = std::make_shared<std::optional<std::filesystem::path>>();
  std::weak_ptr<Core> weak = core_;
  runThenPost(
      core_->post,
      [id, downloadIfNeeded, hfToken, progress, folder] {
        if (downloadIfNeeded && !Gemma4ModelCache::isDownloaded(id))
          Gemma4ModelDownloader::download(id, hfToken, false, progress);
        *folder = Gemma4ModelCache::localPath(id);
        if (!*folder) throw Gemma4PipelineError::modelNotDownloaded(id);
      },
      [this, weak, folder, multimodal, completion](std::exception_ptr error) {
        if (!weak.lock()) return;
        if (error) return completion(error);
        load(**folder, multimodal, completion);
      });
}

void Gemma4Pipeline::load(const std::filesystem::path& folder, bool multimodal, Completion completion) {
  core_->setState(State::Kind::unloaded);
  auto loaded = std::make_shared<std::shared_ptr<Gemma4ModelContainer>>();
  std::weak_ptr<Core> weak = core_;
  const auto backend = core_->backend;
  runThenPost(
      core_->post,
      [backend, folder, multimodal, loaded] {
        backend->registerModelTypes(multimodal);
        *loaded = backend->loadContainer(folder);
      },
      [this, weak, loaded, completion](std::exception_ptr error) {
        if (!weak.lock()) return;
        // A failed load leaves the earlier container and conversation in place.
        if (!error) setContainer(*loaded);
        if (completion) completion(error);
      });
}

void Gemma4Pipeline::setContainer(std::shared_ptr<Gemma4ModelContainer> container) {
  core_->container = std::move(container);
  core_->setState(State::Kind::ready);
}

void Gemma4Pipeline::adapter(const std::filesystem::path& folder, bool fuse, Completion completion) {
  if (!core_->container) return completion(std::make_exception_ptr(Gemma4PipelineError::modelNotLoaded()));
  const auto container = core_->container;
  std::weak_ptr<Core> weak = core_;
  runThenPost(
      core_->post, [container, folder, fuse] { fuse ? container->fuseAdapter(folder) : container->loadAdapter(folder); },
      [weak, completion](std::exception_ptr error) {
        if (weak.lock() && completion) completion(error);
      });
}

void Gemma4Pipeline::loadAdapter(const std::filesystem::path& folder, Completion completion) {
  adapter(folder, false, std::move(completion));
}

void Gemma4Pipeline::fuseAdapter(const std::filesystem::path& folder, Completion completion) {
  adapter(folder, true, std::move(completion));
}

void Gemma4Pipeline::unload() {
  core_->container.reset();
  core_->currentSession.reset();
  core_->setState(State::Kind::unloaded);
  // The CPU allocator keeps no buffer cache to clear.
}

std::shared_ptr<Gemma4ChatSession> Gemma4Pipeline::newSession(const std::optional<std::string>& systemPrompt,
                                                              float temperature, int maxTokens) {
  if (!core_->container) throw Gemma4PipelineError::modelNotLoaded();
  core_->currentSession =
      core_->container->makeSession(Gemma4ChatSettings{systemPrompt.value_or(kDefaultSystemPrompt), temperature,
                                                       maxTokens, 0.95f});
  return core_->currentSession;
}

void Gemma4Pipeline::reply(std::shared_ptr<Gemma4ChatSession> session, const std::string& prompt,
                           ReplyCompletion completion) {
  core_->setState(State::Kind::processing);
  auto text = std::make_shared<std::string>();
  std::weak_ptr<Core> weak = core_;
  runThenPost(
      core_->post, [session, prompt, text] { *text = session->respond(prompt); },
      [weak, text, completion](std::exception_ptr error) {
        const auto core = weak.lock();
        if (!core) return;
        core->setState(State::Kind::ready);  // whether the reply succeeded or not
        if (error) return completion(std::nullopt, error);
        completion(*text, nullptr);
      });
}

void Gemma4Pipeline::chat(const std::string& prompt, const std::optional<std::string>& systemPrompt, float temperature,
                          int maxTokens, ReplyCompletion completion) {
  std::shared_ptr<Gemma4ChatSession> session;
  try {
    session = newSession(systemPrompt, temperature, maxTokens);
  } catch (...) {
    return completion(std::nullopt, std::current_exception());
  }
  reply(std::move(session), prompt, std::move(completion));
}

void Gemma4Pipeline::continueChat(const std::string& prompt, ReplyCompletion completion) {
  if (!core_->currentSession)
    return completion(std::nullopt, std::make_exception_ptr(Gemma4PipelineError::modelNotLoaded()));
  reply(core_->currentSession, prompt, std::move(completion));
}

Gemma4Pipeline::Stream Gemma4Pipeline::stream(std::shared_ptr<Gemma4ChatSession> session, const std::string& prompt) {
  core_->setState(State::Kind::processing);
  auto channel = Channel<std::string>::make();
  std::weak_ptr<Core> weak = core_;
  // Pieces a departed reader no longer takes are dropped; generation goes on
  // to its end either way, and only then is the pipeline ready again.
  runThenPost(
      core_->post,
      [session, prompt, channel] {
        try {
          session->streamResponse(prompt, [&](std::string piece) { channel->send(std::move(piece)); });
        } catch (...) {
          channel->finish(std::current_exception());
          return;
        }
        channel->finish();
      },
      [weak](std::exception_ptr) {
        if (const auto core = weak.lock()) core->setState(State::Kind::ready);
      });
  return channel;
}

Gemma4Pipeline::Stream Gemma4Pipeline::chatStream(const std::string& prompt, const std::optional<std::string>& systemPrompt,
                                                  float temperature, int maxTokens) {
  return stream(newSession(systemPrompt, temperature, maxTokens), prompt);
}

Gemma4Pipeline::Stream Gemma4Pipeline::continueChatStream(const std::string& prompt) {
  if (!core_->currentSession) throw Gemma4PipelineError::modelNotLoaded();
  return stream(core_->currentSession, prompt);
}

}  // namespace tessary::gemma4
