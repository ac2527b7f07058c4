// A language engine that runs the 4-bit Gemma 4 E4B instruction model on the
// Gemma 4 runtime directly, and speeds short free-text requests up with
// speculative decoding by a separate drafter model. Both models come from
// pinned hub snapshots (or legacy folders) and load on first use under an
// `answering` lease.
//
// A serialised service object: its fields sit behind one mutex; loading and
// generation run outside it, under the lease. Tensor types stay out of this
// header so that callers need no libtorch headers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/AssetReadiness.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Inference/Hub/ModelLibraryInterfaces.h"
#include "Inference/Hub/PinnedHubModel.h"

namespace tessary {
class ResourceScheduler;
}

namespace tessary::inference {

struct MLXGemmaEngineSettings {
  PinnedHubModel model;  // the target
  PinnedHubModel draft;  // the drafter
  std::filesystem::path hubCacheRoot;
  // Legacy folders that hold a whole model directly; checked before the hub cache.
  std::optional<std::filesystem::path> modelDirectory;
  std::optional<std::filesystem::path> draftDirectory;
  // A fresh downloader for each hub download, given the hub cache root. None:
  // a HubBridge over a HubClient that caches there and serves both pins.
  std::function<std::shared_ptr<ModelDownloader>(const std::filesystem::path& hubCacheRoot)> makeDownloader;
  // None: ResourceScheduler::shared().
  std::shared_ptr<ResourceScheduler> scheduler;
  // Receives each whole diagnostic line, line feed included. None: standard error.
  std::function<void(const std::string& line)> diagnostics;

  // Test seams. `answerOverride` stands in for the model's answer in a chat
  // session when it returns a text; `faultHook` is called with
  // "speculative.start" before a speculative attempt and "speculative.piece"
  // after each of its text pieces, and may throw.
  std::function<std::optional<std::string>(const std::vector<ChatMessage>& messages)> answerOverride;
  std::function<void(std::string_view step)> faultHook;

  // The pinned models, the hub client's cache and the legacy folders.
  static MLXGemmaEngineSettings standard();
};

class MLXGemmaEngine final : public LanguageEngine {
 public:
  enum class Component { weights, drafter };
  using Progress = std::function<void(double fraction)>;

  // Speculative decoding serves prompts of at most this many characters.
  static constexpr std::size_t maxSpeculativePromptCharacters = 700;
  static constexpr std::int64_t draftBlockSize = 4;

  MLXGemmaEngine();
  explicit MLXGemmaEngine(MLXGemmaEngineSettings settings);
  // Cancels the requests still running and waits for them.
  ~MLXGemmaEngine() override;
  MLXGemmaEngine(const MLXGemmaEngine&) = delete;
  MLXGemmaEngine& operator=(const MLXGemmaEngine&) = delete;

  static const PinnedHubModel& model();
  static const PinnedHubModel& draft();
  static const std::string& modelID();
  static const std::string& draftModelID();
  static const std::filesystem::path& hubCacheRoot();
  // "models/gemma-4-E4B-it-qat-4bit" and "models/gemma-4-E4B-it-qat-assistant-4bit"
  // of the data root; worked out once per process.
  static const std::filesystem::path& modelDirectory();
  static const std::filesystem::path& draftDirectory();

  // Both pins' readiness against the hub cache (each with its legacy
  // folder), combined, the model first.
  static AssetReadiness languageModelReadiness(
      const std::filesystem::path& hubCacheRoot,
      const std::optional<std::filesystem::path>& legacyModelDirectory,
      const std::optional<std::filesystem::path>& legacyDraftDirectory);

  const MLXGemmaEngineSettings& settings() const;
  // True once a loading pass ended with both parts present.
  bool isLoaded() const;
  // The parts not loaded now.
  std::set<Component> missingComponents() const;

  // Loads what is missing (downloading it first when not ready), the
  // weights before the drafter, under an `answering` lease. Returns at once
  // when nothing is missing. A failure keeps what loaded before it.
  void ensureLoaded(const Progress& progress);
  // Drops both parts; the scheduler is not told.
  void unload();

  TextPieces generate(const Prompt& prompt, const GenOptions& options) override;
  void generateStructured(const Prompt& prompt, const JSONSchema& schema,
                          const StructuredTarget& target) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tessary::inference
