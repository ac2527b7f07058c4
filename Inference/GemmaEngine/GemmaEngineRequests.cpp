// One streamed request: the model present, a lease, a context large enough,
// the prompt rendered and counted, a session, the decoded pieces, and the
// housekeeping and timing line after the caller's stream has ended.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Clock.h"
#include "Inference/Engine/GemmaChatFormat.h"
#include "Inference/GemmaEngine/GemmaEngine.h"

namespace tessary::inference {

using litert::LiteRTEngine;
using litert::LiteRTSession;

namespace {

constexpr std::int64_t kShortRequestTokens = 256;
constexpr std::int64_t kLongRequestOutputTokens = 4096;
constexpr std::int64_t kContextHeadroom = 64;
constexpr std::int64_t kCapCheckEvery = 8;
constexpr std::int64_t kBaselineAfterRequests = 20;
constexpr double kGrowthBeforeReloadMB = 3000;
constexpr auto kReloadDelay = std::chrono::seconds(120);

double millisecondsSince(const Clock& clock, std::chrono::nanoseconds start) {
  return std::chrono::duration<double, std::milli>(clock.monotonicNow() - start).count();
}

}  // namespace

TextPieces GemmaEngine::generate(const Prompt& prompt, const GenOptions& options) {
  auto out = Channel<std::string>::make();
  auto self = shared_from_this();
  auto task = spawn([self, prompt, options, out] {
    try {
      self->ensureModelPresent({});
    } catch (...) {
      out->finish(std::current_exception());
      return;
    }
    try {
      ResourceScheduler::shared().withLease(ResourcePhase::answering,
                                            [&](const auto&) { self->runGeneration(prompt, options, out); });
    } catch (...) {
      // Only the lease itself can fail here (a cancelled wait for it).
      out->finish(std::current_exception());
    }
  });
  out->onTermination([task](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) task.cancel();
  });
  return out;
}

void GemmaEngine::runGeneration(const Prompt& prompt, const GenOptions& options, const TextPieces& out) {
  auto clock = Clock::current();
  const auto start = clock->monotonicNow();
  {
    std::lock_guard lock(mutex_);
    ++generationCounter_;
  }
  const bool isShort =
      !options.enforcesMaxTokens && options.maxTokens >= 1 && options.maxTokens <= kShortRequestTokens;
  const std::int64_t need = (isShort || options.enforcesMaxTokens) ? 0 : settings_.context.full;

  bool began = false;
  bool freshSession = true;
  double prepMs = 0;
  double firstMs = -1;
  std::int64_t chunks = 0;
  std::int64_t promptTokens = 0;
  std::int64_t loadedAt = 0;
  bool capped = false;
  // The line shows the enforced cap once the request has its session.
  std::int64_t capShown = 0;
  std::optional<std::string> path;

  // Runs the housekeeping, lowers `busy` and writes the timing line; every
  // path out of the request ends here.
  auto finishRequest = [&] {
    afterGeneration(freshSession);
    if (began) endRequest();
    std::string label;
    {
      std::lock_guard lock(mutex_);
      label = path.value_or(lastPath_);
    }
    char line[512];
    std::snprintf(
        line, sizeof line,
        "%s prep %.0f ms, first text %.0f ms, total %.0f ms, %lld chunks, prompt %lld tokens at %lld, "
        "cap %lld%s",
        label.c_str(), prepMs, firstMs, millisecondsSince(*clock, start), static_cast<long long>(chunks),
        static_cast<long long>(promptTokens), static_cast<long long>(loadedAt),
        static_cast<long long>(capShown), capped ? " \u2014 CAP HIT" : "");
    emit(line);
  };
  auto fail = [&](std::exception_ptr error) {
    out->finish(std::move(error));
    finishRequest();
  };

  try {
    ensureContext(need, std::nullopt, {});
  } catch (...) {
    return fail(std::current_exception());
  }

  WorkerReleased<LiteRTEngine> engine(worker_);
  auto beginUsing = [&] {
    std::lock_guard lock(mutex_);
    ++busy_;
    began = true;
    engine = engine_;
    return engine_ != nullptr;
  };
  if (!beginUsing())
    return fail(std::make_exception_ptr(TessaryError::unsupported("Gemma model not loaded")));

  const std::int64_t maxOut = options.enforcesMaxTokens ? std::max<std::int64_t>(options.maxTokens, 1)
                              : isShort                 ? options.maxTokens * 4
                                                        : kLongRequestOutputTokens;
  const std::string full = GemmaChatFormat::render(prompt.system, prompt.user);
  auto countPrompt = [&] { promptTokens = worker_.run([&] { return engine->tokenCount(full); }) + 1; };
  try {
    countPrompt();
  } catch (...) {
    return fail(std::current_exception());
  }

  std::int64_t loaded = loadedContextTokens();
  if (loaded < promptTokens + maxOut + kContextHeadroom && loaded < settings_.context.full) {
    endRequest();
    began = false;
    try {
      ensureContext(settings_.context.full, std::nullopt, {});
    } catch (...) {
      return fail(std::current_exception());
    }
    if (!beginUsing())
      return fail(std::make_exception_ptr(TessaryError::unsupported("Gemma model not loaded")));
    try {
      countPrompt();
    } catch (...) {
      return fail(std::current_exception());
    }
  }
  loadedAt = loadedContextTokens();

  if (options.thinking.value_or(false)) {
    std::fputs("[GemmaEngine] thinking mode is not used by Tessary; rendering without it.\n", stderr);
  }

  WorkerReleased<LiteRTSession> session(worker_);
  try {
    auto chosen = sessionFor(prompt, full, promptTokens, maxOut, options, engine.get());
    session = std::move(chosen.session);
    freshSession = !chosen.cached;
    path = lastPath();
    if (options.enforcesMaxTokens) capShown = options.maxTokens;
  } catch (...) {
    auto label = lastPath();
    freshSession = !(label == "prepared clone" || label == "clone of cached prompt");
    return fail(std::current_exception());
  }

  prepMs = millisecondsSince(*clock, start);
  std::shared_ptr<Channel<std::string>> pieces;
  try {
    pieces = worker_.run([&] { return session->decode(); });
  } catch (...) {
    closeOnWorker(session.take());
    return fail(std::current_exception());
  }
  const auto tracked = trackDecoding(session.get());

  std::string answer;
  std::exception_ptr failure;
  for (;;) {
    std::optional<std::string> piece;
    try {
      piece = pieces->next();
    } catch (const TessaryError& error) {
      if (!error.isCancelled()) {
        failure = std::current_exception();
        break;
      }
      // The caller gave up while a piece was awaited; the runtime stream has
      // cancelled the session already.
      session->cancel();
      break;
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    if (!piece) break;
    if (isCancelled()) {
      session->cancel();
      break;
    }
    out->send(*piece);
    if (firstMs < 0) firstMs = millisecondsSince(*clock, start);
    answer += *piece;
    ++chunks;
    if (options.enforcesMaxTokens && chunks % kCapCheckEvery == 0 && chunks >= options.maxTokens / 2) {
      std::int64_t counted = 0;
      try {
        counted = worker_.run([&] { return engine->tokenCount(answer); });
      } catch (...) {
        counted = 0;
      }
      if (counted >= options.maxTokens) {
        session->cancel();
        capped = true;
        break;
      }
    }
  }
  if (failure) {
    out->finish(failure);
  } else {
    out->finish();
  }
  untrackDecoding(tracked);
  closeOnWorker(session.take());
  finishRequest();
}

std::uint64_t GemmaEngine::trackDecoding(const std::shared_ptr<LiteRTSession>& session) {
  std::lock_guard lock(mutex_);
  const auto id = ++nextDecodingID_;
  decoding_[id] = session;
  return id;
}

void GemmaEngine::untrackDecoding(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  decoding_.erase(id);
}

void GemmaEngine::closeOnWorker(std::shared_ptr<LiteRTSession> session) {
  if (!session) return;
  try {
    worker_.run([&] {
      session->close();
      session.reset();
    });
  } catch (...) {
    // A failed close is ignored.
  }
  if (session) worker_.release(std::move(session));
}

void GemmaEngine::afterGeneration(bool freshSession) {
  buildPendingPrefix();
  if (freshSession) dropSpares();
  refillSpares();

  auto measure = [&] { return settings_.footprintMB ? settings_.footprintMB() : std::nullopt; };
  std::int64_t generation = 0;
  bool wanted = false;
  {
    std::lock_guard lock(mutex_);
    ++generationsSinceLoad_;
    if (generationsSinceLoad_ == kBaselineAfterRequests) baselineFootprintMB_ = measure();
    if (baselineFootprintMB_) {
      if (auto now = measure(); now && *now - *baselineFootprintMB_ > kGrowthBeforeReloadMB)
        reloadWanted_ = true;
    }
    wanted = reloadWanted_;
    generation = generationCounter_;
  }
  if (!wanted) return;

  auto clock = Clock::current();
  const auto deadline = clock->monotonicNow() + kReloadDelay;
  std::weak_ptr<GemmaEngine> weak = weak_from_this();
  auto timer = spawn([weak, generation, clock, deadline] {
    try {
      clock->sleepUntil(ClockKind::monotonic, deadline);
    } catch (...) {
      return;
    }
    if (auto engine = weak.lock()) engine->reloadAfterGrowth(generation);
  });
  std::lock_guard lock(mutex_);
  std::erase_if(reloadTimers_, [](const Task<void>& t) { return t.isDone(); });
  reloadTimers_.push_back(std::move(timer));
}

void GemmaEngine::reloadAfterGrowth(std::int64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (!reloadWanted_ || generation != generationCounter_ || !engine_ || shuttingDown_) return;
  }
  std::fputs("[GemmaEngine] reloading after memory growth\n", stderr);
  try {
    ResourceScheduler::shared().withLease(ResourcePhase::answering, [&](const auto&) {
      ensureContext(0, std::nullopt, {}, /*reloadAtCurrentSize=*/true);
    });
  } catch (...) {
    // A reload is an optimisation; the next request loads if it must.
  }
}

}  // namespace tessary::inference
