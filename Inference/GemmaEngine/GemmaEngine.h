// The live on-device Gemma engine: one per process, shared by every router,
// pipeline and command. It downloads and loads the pinned model through the
// runtime binding at the context size the work needs, answers streamed and
// structured requests, keeps one long system prompt prefilled between
// requests, and stops in order at quit.
//
// A serialised service object: its state sits behind one mutex, and every
// wait (the worker, a load, an idle wait) gives the mutex up, so calls
// interleave there and re-check the state afterwards. Every runtime call runs
// on the serial worker; native objects are released there too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/AssetReadiness.h"
#include "Core/Runtime/Task.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Inference/GemmaEngine/GemmaEngineSettings.h"
#include "Inference/GemmaEngine/PromptPrefix.h"
#include "Inference/GemmaEngine/SerialWorker.h"
#include "Inference/Hub/PinnedHubModel.h"
#include "LiteRTRuntime/Binding/LiteRT.h"

namespace tessary::inference {

class GemmaEngine final : public LanguageEngine, public std::enable_shared_from_this<GemmaEngine> {
 public:
  struct LoadRecord {
    std::int64_t from = 0;  // context size before; 0 when nothing was loaded
    std::int64_t to = 0;
    double seconds = 0;      // the whole load, cached prompts included
    double footprintMB = 0;  // right afterwards; 0 when unreadable
    bool operator==(const LoadRecord&) const = default;
  };

  using Progress = std::function<void(double fraction)>;
  using LogSink = std::function<void(const std::string& line)>;

  // `runtime` serves the binding (the Gemma-backed runtime in the
  // application, a scripted one in tests).
  static std::shared_ptr<GemmaEngine> create(std::shared_ptr<litert::NativeRuntime> runtime,
                                             GemmaEngineSettings settings);
  ~GemmaEngine() override;
  GemmaEngine(const GemmaEngine&) = delete;
  GemmaEngine& operator=(const GemmaEngine&) = delete;

  // --- Process-wide settings --------------------------------------------------

  // The pinned model: on Linux the array-framework snapshot of Gemma 4 E4B,
  // which the runtime loads from its folder.
  static const PinnedHubModel& model();
  static const std::string& modelID();
  static constexpr std::int64_t minCachedSystemCharacters = prompt_prefix::kMinCachedSystemCharacters;
  // The process-wide sizes ("TESSARY_LLM_CONTEXT" applied).
  static std::int64_t contextTokens();
  static std::int64_t dictationContextTokens();

  // The engine's optional log sink, process-wide, assignable at any time.
  static void setLog(LogSink sink);
  static LogSink log();

  // The readiness of `model()` in the hub cache, with the legacy model folder
  // checked first. The draft folder is accepted and not used.
  static AssetReadiness languageModelReadiness(
      const std::filesystem::path& hubCacheRoot,
      const std::optional<std::filesystem::path>& legacyModelDirectory,
      const std::optional<std::filesystem::path>& legacyDraftDirectory);

  const GemmaEngineSettings& settings() const { return settings_; }

  // --- Loading and lifecycle --------------------------------------------------

  bool isLoaded() const;
  std::int64_t loadedContextTokens() const;
  std::optional<LoadRecord> lastLoad() const;
  // How the last request obtained its session: "prepared clone", "clone of
  // cached prompt", "fresh" or "fresh (no system prompt)".
  std::string lastPath() const;

  // The folder that holds the model, downloading it first when not ready.
  std::filesystem::path downloadModel(const Progress& progress);
  // Returns once some engine is loaded.
  void ensureLoaded(const Progress& progress);
  // Drops the engine and the cached prefixes; keeps the recipes.
  void unload();

  // --- Preparation and shutdown ----------------------------------------------

  // Hints; they never fail.
  void prepareForDictation(const std::optional<Prompt>& seed, const std::optional<GenOptions>& options);
  void prepareForLongRequests();
  void warm();
  // Refuses new loads, waits up to `timeoutSeconds` for running work, unloads
  // and waits for the native engines to go. Returns the milliseconds taken.
  std::int64_t shutdown(double timeoutSeconds);

  // --- Requests ---------------------------------------------------------------

  TextPieces generate(const Prompt& prompt, const GenOptions& options) override;
  void generateStructured(const Prompt& prompt, const JSONSchema& schema,
                          const StructuredTarget& target) override;

 private:
  struct Recipe {
    std::string head;
    std::string lead;
    litert::LiteRTSampling sampling;
  };
  struct PendingPrefix {
    std::string key;
    Recipe recipe;
  };
  struct Prefix {
    std::shared_ptr<litert::LiteRTSession> base;  // head + lead without its last character
    std::string lead;
    std::shared_ptr<litert::LiteRTSession> spare;  // base with the lead's last character
  };
  struct ChosenSession {
    std::shared_ptr<litert::LiteRTSession> session;
    bool cached = false;
  };
  using Lock = std::unique_lock<std::mutex>;

  GemmaEngine(std::shared_ptr<litert::NativeRuntime> runtime, GemmaEngineSettings settings);

  // Loading (GemmaEngineLoading.cpp).
  AssetReadiness readiness() const;
  std::filesystem::path ensureModelPresent(const Progress& progress);
  void ensureContext(std::int64_t atLeast, std::optional<std::int64_t> exactly, const Progress& progress,
                     bool reloadAtCurrentSize = false);
  void load(std::int64_t contextTokens, const Progress& progress);
  void unloadLocked();
  void rebuildCachedPrompts();
  void waitForLoad(Lock& lock);
  void endRequest();

  // Requests (GemmaEngineRequests.cpp, GemmaEngineStructured.cpp).
  void runGeneration(const Prompt& prompt, const GenOptions& options, const TextPieces& out);
  void afterGeneration(bool freshSession);
  void reloadAfterGrowth(std::int64_t generation);
  void runStructured(const Prompt& prompt, const JSONSchema& schema, const StructuredTarget& target);
  std::uint64_t trackDecoding(const std::shared_ptr<litert::LiteRTSession>& session);
  void untrackDecoding(std::uint64_t id);
  void closeOnWorker(std::shared_ptr<litert::LiteRTSession> session);

  // Prompt-prefix cache (GemmaEnginePrefixCache.cpp).
  ChosenSession sessionFor(const Prompt& prompt, const std::string& full, std::int64_t promptTokens,
                           std::int64_t maxOut, const GenOptions& options,
                           const std::shared_ptr<litert::LiteRTEngine>& engine);
  void buildPendingPrefix();
  void dropSpares();
  void refillSpares();
  void setLastPath(const std::string& path);
  void storeRecipeLocked(const std::string& key, Recipe recipe);

  // Preparation (GemmaEnginePreparation.cpp).
  void prepareDictation(const std::optional<Prompt>& seed, const std::optional<GenOptions>& options);
  void drain(double timeoutSeconds);

  // Log lines: the sink, and standard error when debugging.
  void emit(const std::string& line) const;

  const GemmaEngineSettings settings_;
  const std::shared_ptr<litert::NativeRuntime> runtime_;
  SerialWorker worker_{"ai.tessary.litert"};

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;

  std::shared_ptr<litert::LiteRTEngine> engine_;
  bool isLoaded_ = false;
  std::int64_t loadedContextTokens_ = 0;
  std::optional<Task<void>> loadTask_;
  std::uint64_t loadTaskID_ = 0;
  std::optional<LoadRecord> lastLoad_;
  std::map<std::string, Recipe> recipes_;
  std::int64_t engineEpoch_ = 0;
  std::int64_t busy_ = 0;
  std::int64_t background_ = 0;
  bool shuttingDown_ = false;
  std::vector<std::string> recipeOrder_;
  std::optional<PendingPrefix> pendingPrefix_;
  std::map<std::string, std::shared_ptr<Prefix>> prefixes_;
  std::vector<std::string> prefixOrder_;
  std::optional<double> baselineFootprintMB_;
  std::int64_t generationsSinceLoad_ = 0;
  bool reloadWanted_ = false;
  std::int64_t generationCounter_ = 0;
  std::string lastPath_;

  // Sessions being decoded, so a shutdown that gives up waiting can stop them.
  std::map<std::uint64_t, std::weak_ptr<litert::LiteRTSession>> decoding_;
  std::uint64_t nextDecodingID_ = 0;
  // The delayed reloads after memory growth, cancelled when the engine goes.
  std::vector<Task<void>> reloadTimers_;
};

}  // namespace tessary::inference
