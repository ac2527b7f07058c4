// Getting ready for what comes next (dictation, long requests) and stopping
// in order at quit.
#include <chrono>
#include <cstdio>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Clock.h"
#include "Core/Text/Text.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/GemmaEngine/PromptPrefix.h"

namespace tessary::inference {

namespace pp = prompt_prefix;

namespace {

constexpr auto kShutdownPoll = std::chrono::milliseconds(10);
constexpr double kDrainSeconds = 1.0;
constexpr auto kEngineDeletionWait = std::chrono::seconds(3);

std::chrono::nanoseconds seconds(double value) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(value));
}

// Resumes one waiter exactly once, whichever of two events comes first.
class Once {
 public:
  void resume() {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      done_ = true;
    }
    resumed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    resumed_.wait(lock, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool done_ = false;
};

}  // namespace

void GemmaEngine::prepareForDictation(const std::optional<Prompt>& seed,
                                      const std::optional<GenOptions>& options) {
  bool loaded = false;
  {
    std::lock_guard lock(mutex_);
    loaded = engine_ != nullptr;
  }
  // A dictation never starts a model download.
  if (!loaded && !readiness().isReady()) return;
  try {
    ResourceScheduler::shared().withLease(ResourcePhase::answering,
                                          [&](const auto&) { prepareDictation(seed, options); });
  } catch (...) {
    // A preparation is a hint; the next request meets the problem itself.
  }
}

void GemmaEngine::prepareDictation(const std::optional<Prompt>& seed,
                                   const std::optional<GenOptions>& options) {
  std::optional<PendingPrefix> registered;
  if (seed && options && seed->system && !seed->system->empty()) {
    const auto sampling = pp::samplingFor(options->temperature);
    const std::string key = pp::key(sampling, *seed->system);
    const std::string lead = pp::lead(seed->user);
    if (!lead.empty() && text::graphemeCount(lead) <= pp::kMaxLeadCharacters) {
      Recipe recipe{pp::head(*seed->system), lead, sampling};
      std::lock_guard lock(mutex_);
      storeRecipeLocked(key, recipe);
      registered = PendingPrefix{key, std::move(recipe)};
    }
  }

  ensureContext(0, settings_.context.dictation, [](double) {});

  if (!registered) return;
  {
    std::lock_guard lock(mutex_);
    if (prefixes_.count(registered->key) || !recipes_.count(registered->key)) return;
    pendingPrefix_ = *registered;
  }
  buildPendingPrefix();
  refillSpares();
}

void GemmaEngine::prepareForLongRequests() {
  try {
    ensureModelPresent([](double) {});
  } catch (...) {
    return;
  }
  try {
    ResourceScheduler::shared().withLease(ResourcePhase::answering, [&](const auto&) {
      ensureContext(0, settings_.context.full, [](double) {});
    });
  } catch (...) {
    // A preparation is a hint.
  }
}

std::int64_t GemmaEngine::shutdown(double timeoutSeconds) {
  return uncancellable([&] {
    auto clock = Clock::current();
    const auto start = clock->monotonicNow();
    {
      std::lock_guard lock(mutex_);
      shuttingDown_ = true;
      pendingPrefix_.reset();
    }
    auto workIsRunning = [&] {
      std::lock_guard lock(mutex_);
      return busy_ > 0 || background_ > 0 || loadTask_.has_value();
    };
    while (workIsRunning() && clock->monotonicNow() - start < seconds(timeoutSeconds)) {
      clock->sleepFor(ClockKind::monotonic, kShutdownPoll);
    }
    const bool stillRunning = workIsRunning();
    {
      std::lock_guard lock(mutex_);
      // Work that outlived the wait is stopped before its engine goes; the
      // native engine itself is deleted once those sessions are closed.
      if (stillRunning) {
        for (auto& [id, weak] : decoding_) {
          if (auto session = weak.lock()) session->cancel();
        }
      }
      unloadLocked();
    }
    drain(kDrainSeconds);

    const auto deletionStart = clock->monotonicNow();
    while (litert::LiteRTEngine::liveCount() > 0 &&
           clock->monotonicNow() - deletionStart < kEngineDeletionWait) {
      clock->sleepFor(ClockKind::monotonic, kShutdownPoll);
    }
    const auto elapsed = static_cast<std::int64_t>(
        std::chrono::duration<double, std::milli>(clock->monotonicNow() - start).count());
    std::string line = "shutdown after " + std::to_string(elapsed) + " ms";
    if (stillRunning) line += " (a request was still running)";
    if (litert::LiteRTEngine::liveCount() >= 1) line += " (an engine was still being deleted)";
    emit(line);
    return elapsed;
  });
}

void GemmaEngine::drain(double timeoutSeconds) {
  auto once = std::make_shared<Once>();
  worker_.post([once] { once->resume(); });
  auto clock = Clock::current();
  const auto deadline = clock->monotonicNow() + seconds(timeoutSeconds);
  auto timer = spawn([once, clock, deadline] {
    try {
      clock->sleepUntil(ClockKind::monotonic, deadline);
    } catch (...) {
      return;
    }
    once->resume();
  });
  once->wait();
  timer.cancel();
  timer.wait();
}

}  // namespace tessary::inference
