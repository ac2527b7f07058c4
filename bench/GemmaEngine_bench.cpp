// Time to first token of the live Gemma engine for a request with a long
// system prompt, served from the prompt-prefix cache and without it, on a
// mid-size random model through the real runtime. The cache exists to make
// the ratio between the two large: a cached request prefills only the rest of
// the user text, an uncached one the whole ~3000-character prompt.
//
// The uncached requests vary the opening of the system prompt on every
// request, so none finds an entry and each prefills the whole prompt. They
// run on an engine of their own: each of them leaves its prompt as the cache
// entry, which would evict the cached engine's one.
//
// Every request is timed from `generate` to its first piece of text (to the
// end of the stream when the random model says nothing printable), and the
// next one starts only once the engine has written the request's timing
// line, after its housekeeping (building the entry, preparing the spare).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "Inference/GemmaEngine/GemmaEngine.h"
#include "LiteRTRuntime/Gemma/GemmaNativeRuntime.h"
#include "bench/GemmaBenchModel.h"

namespace {

using namespace tessary;
using namespace tessary::inference;
namespace fs = std::filesystem;

constexpr std::int64_t kContextTokens = 8192;
constexpr std::int64_t kMaxTokens = 8;
constexpr std::size_t kSystemCharacters = 3000;

// The fixed system prompt: plain English, about 3000 characters.
const std::string& longSystemPrompt() {
  static const std::string text = [] {
    const char* sentences[] = {
        "You are a careful assistant that turns meeting notes into clear summaries. ",
        "Keep every decision, owner and date that the notes mention, and never invent one. ",
        "Write in short paragraphs and prefer the words the participants used themselves. ",
        "When the notes disagree with each other, say so plainly and quote both versions. ",
        "List open questions at the end, each on its own line, with the person who raised it. ",
        "Leave out greetings, small talk and remarks about the recording itself. ",
        "Numbers, amounts and deadlines are copied exactly as they appear in the notes. ",
        "If a section of the notes is unclear, mark it as unclear rather than guessing. ",
    };
    std::string joined;
    for (std::size_t i = 0; joined.size() < kSystemCharacters; ++i) {
      joined += sentences[i % std::size(sentences)];
    }
    return joined;
  }();
  return text;
}

// A short first line (the cached lead) and the notes after it.
const std::string& userText() {
  static const std::string text =
      "Summarise the notes below.\n"
      "Tuesday planning: Priya owns the launch budget, Tom moves the beta to 14 March, "
      "and the design review waits for the new icons.";
  return text;
}

GenOptions requestOptions() {
  GenOptions options;
  options.maxTokens = kMaxTokens;
  options.enforcesMaxTokens = true;
  return options;
}

// The model snapshot, the runtime and the engine's log lines, once per run.
class BenchWorld {
 public:
  static BenchWorld& shared() {
    static BenchWorld world;
    return world;
  }

  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

  ~BenchWorld() {
    GemmaEngine::setLog(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::shared_ptr<GemmaEngine> makeLoadedEngine(bool noSpare) {
    GemmaEngineSettings settings;
    settings.hubCacheRoot = root_ / "hub";
    settings.modelDirectory = root_ / "models" / "none";
    settings.runtimeCacheDirectory = root_ / "cache";
    settings.context = ContextSizes{kContextTokens, kContextTokens};
    settings.noSpare = noSpare;
    auto engine = GemmaEngine::create(runtime_, std::move(settings));
    engine->ensureLoaded({});
    return engine;
  }

  std::int64_t finishedRequests() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  // The engine writes a request's timing line after its housekeeping.
  bool waitForFinishedRequests(std::int64_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return finished_ >= count; });
  }

 private:
  BenchWorld() {
    char pattern[] = "/tmp/tessary-gemma-engine-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    bench::writeBenchGemmaSnapshot(GemmaEngine::model(), root_ / "hub", 7);
    runtime_ = litert::makeGemmaNativeRuntime();
    GemmaEngine::setLog([this](const std::string& line) {
      if (line.starts_with("loaded at ") || line.starts_with("shutdown after ") ||
          line.starts_with("removed "))
        return;
      {
        std::lock_guard lock(mutex_);
        ++finished_;
      }
      changed_.notify_all();
    });
  }

  fs::path root_;
  std::shared_ptr<litert::NativeRuntime> runtime_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t finished_ = 0;
};

struct Measured {
  double firstTokenMs = 0;
  bool sawText = false;
  std::string path;  // how the engine obtained the session
};

Measured timeRequest(GemmaEngine& engine, const Prompt& prompt) {
  auto& world = BenchWorld::shared();
  const auto before = world.finishedRequests();
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  Measured measured;
  auto stream = engine.generate(prompt, requestOptions());
  while (auto piece = stream->next()) {
    if (!measured.sawText && !piece->empty()) {
      measured.firstTokenMs = elapsedMs();
      measured.sawText = true;
    }
  }
  if (!measured.sawText) measured.firstTokenMs = elapsedMs();
  if (!world.waitForFinishedRequests(before + 1)) throw std::runtime_error("the request never finished");
  measured.path = engine.lastPath();
  return measured;
}

// A system prompt no earlier request has used, so nothing is cached for it.
Prompt uncachedPrompt() {
  static std::atomic<int> counter{0};
  return Prompt{"Request " + std::to_string(++counter) + ". " + longSystemPrompt(), userText()};
}

Prompt cachedPrompt() {
  return Prompt{longSystemPrompt(), userText()};
}

bool isCachedPath(const std::string& path) {
  return path == "prepared clone" || path == "clone of cached prompt";
}

void stopEngine(std::shared_ptr<GemmaEngine>& engine) {
  if (engine) engine->shutdown(60);
  engine.reset();
}

// Runs `body`, turning a failure into a skipped benchmark.
template <typename Body>
void guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// Argument 0: the engine keeps a prepared clone (the spare) ready; 1: it
// clones the cached prompt at request time.
void BM_GemmaEngineFirstToken_PrefixCached(benchmark::State& state) {
  const bool noSpare = state.range(0) != 0;
  std::shared_ptr<GemmaEngine> engine;
  guarded(state, [&] {
    engine = BenchWorld::shared().makeLoadedEngine(noSpare);
    // The first request builds the entry.
    timeRequest(*engine, cachedPrompt());
    double totalMs = 0;
    int silent = 0;
    for (auto _ : state) {
      const Measured measured = timeRequest(*engine, cachedPrompt());
      if (!isCachedPath(measured.path)) {
        state.SkipWithError(("the request took the " + measured.path + " path").c_str());
        break;
      }
      state.SetIterationTime(measured.firstTokenMs / 1000);
      totalMs += measured.firstTokenMs;
      if (!measured.sawText) ++silent;
    }
    state.counters["first_token_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["without_text"] = silent;
    state.SetLabel(noSpare ? "clone of cached prompt" : "prepared clone");
  });
  stopEngine(engine);
}
BENCHMARK(BM_GemmaEngineFirstToken_PrefixCached)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GemmaEngineFirstToken_NoCache(benchmark::State& state) {
  std::shared_ptr<GemmaEngine> engine;
  guarded(state, [&] {
    engine = BenchWorld::shared().makeLoadedEngine(false);
    // The first request pays for warming the model up.
    timeRequest(*engine, uncachedPrompt());
    double totalMs = 0;
    int silent = 0;
    for (auto _ : state) {
      const Measured measured = timeRequest(*engine, uncachedPrompt());
      if (measured.path != "fresh") {
        state.SkipWithError(("the request took the " + measured.path + " path").c_str());
        break;
      }
      state.SetIterationTime(measured.firstTokenMs / 1000);
      totalMs += measured.firstTokenMs;
      if (!measured.sawText) ++silent;
    }
    state.counters["first_token_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["without_text"] = silent;
  });
  stopEngine(engine);
}
BENCHMARK(BM_GemmaEngineFirstToken_NoCache)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both kinds in turn, in the same run, each on its own engine.
void BM_GemmaEnginePrefixCacheRatio(benchmark::State& state) {
  std::shared_ptr<GemmaEngine> cachedEngine;
  std::shared_ptr<GemmaEngine> uncachedEngine;
  guarded(state, [&] {
    cachedEngine = BenchWorld::shared().makeLoadedEngine(false);
    uncachedEngine = BenchWorld::shared().makeLoadedEngine(false);
    timeRequest(*cachedEngine, cachedPrompt());
    timeRequest(*uncachedEngine, uncachedPrompt());
    double cachedMs = 0;
    double uncachedMs = 0;
    for (auto _ : state) {
      const Measured uncached = timeRequest(*uncachedEngine, uncachedPrompt());
      const Measured cached = timeRequest(*cachedEngine, cachedPrompt());
      if (uncached.path != "fresh" || !isCachedPath(cached.path)) {
        state.SkipWithError(
            ("the requests took the " + uncached.path + " and " + cached.path + " paths").c_str());
        break;
      }
      uncachedMs += uncached.firstTokenMs;
      cachedMs += cached.firstTokenMs;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["cached_ms"] = cachedMs / rounds;
    state.counters["nocache_ms"] = uncachedMs / rounds;
    state.counters["ratio"] = cachedMs > 0 ? uncachedMs / cachedMs : 0;
  });
  stopEngine(cachedEngine);
  stopEngine(uncachedEngine);
}
BENCHMARK(BM_GemmaEnginePrefixCacheRatio)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
